"""Drag and drop inside qthost: drags started from Python by real pointer
input and dropped on another widget, Python MIME sources read by Qt's
decoding, and the results of Python reimplementations reaching Qt."""
import subprocess
import time
import unittest

import qthost_test
from qthost_test import error, stderr
from qtgui import settle, wait_for
from qt import *

app = QApplication(["qt_dnd"])


class Source(QWidget):
    """Starts the drag that make_drag builds once the pointer moves with the
    button held."""

    def __init__(self, make_drag):
        QWidget.__init__(self, None)
        self.make_drag = make_drag
        self.pressed = False
        self.result = None

    def mousePressEvent(self, e):
        self.pressed = True

    def mouseMoveEvent(self, e):
        if self.pressed:
            self.pressed = False
            d = self.make_drag(self)
            self.result = d.dragMove() if getattr(self, "move_drag", None) is d else d.drag()


class Target(QWidget):
    def __init__(self):
        QWidget.__init__(self, None)
        QDropSite(self)
        self.drops = []
        self.sources = []
        self.want_move = False

    def dragEnterEvent(self, e):
        e.accept(QTextDrag.canDecode(e) or QUriDrag.canDecode(e) or e.provides("x-app/x"))

    def dragMoveEvent(self, e):
        e.accept()

    def dropEvent(self, e):
        formats = []
        i = 0
        while e.format(i) is not None:
            formats.append(e.format(i))
            i += 1
        text, files = QString(), QStringList()
        self.drops.append((formats, QTextDrag.decode(e, text) and str(text),
                           QUriDrag.decodeLocalFiles(e, files) and [str(f) for f in files],
                           bytes(e.encodedData(formats[0])) if formats else b""))
        self.sources.append(e.source())
        if getattr(self, "dropped_hook", None):
            self.dropped_hook()
        if self.want_move:
            e.setAction(QDropEvent.Move)
            e.acceptAction()
        e.accept()


def placed(w, last=[]):
    """Whether the window manager has framed a top-level window and Qt has
    heard where it put it (the place read twice in a row the same)."""
    g, f = w.geometry(), w.frameGeometry()
    now = (g.x(), g.y(), f.x(), f.y())
    steady = last[-1:] == [now]
    last[:] = [now]
    return w.isVisible() and (f.y() != g.y() or f.x() != g.x()) and steady


def pointer_drag(source, target, at=QPoint(20, 20), to=QPoint(30, 30)):
    """Presses on the source at `at`, moves in steps to `to` on the target
    and releases, in another process, while this one runs the event loop."""
    a = source.mapToGlobal(at)
    b = target.mapToGlobal(to)
    steps = " ".join(f"mousemove {a.x() + (b.x() - a.x()) * i // 10} {a.y() + (b.y() - a.y()) * i // 10} sleep 0.05"
                     for i in range(1, 11))
    script = f"xdotool mousemove {a.x()} {a.y()} sleep 0.2 mousedown 1 sleep 0.2 {steps} sleep 0.3 mouseup 1"
    p = subprocess.Popen(["sh", "-c", script])
    deadline = time.monotonic() + 20
    while p.poll() is None and time.monotonic() < deadline:
        app.processEvents()
        time.sleep(0.01)
    settle(20)


class Windows(unittest.TestCase):
    """Shows top-level windows and closes them after each test."""

    def setUp(self):
        self.windows = []

    def tearDown(self):
        for w in self.windows:
            w.close()
        settle()

    def show(self, w, x, y):
        w.resize(120, 120)
        w.move(x, y)
        w.show()
        self.windows.append(w)
        # Qt learns where the window manager put the window a little later;
        # a drag aimed before that lands on the frame.
        self.assertTrue(qthost_test.wait_until(lambda: (settle(), time.sleep(0.05), placed(w))[2], 5))
        return w


class PointerDrags(Windows):
    def drop(self, make_drag, move=False):
        source = self.show(Source(make_drag), 20, 20)
        target = self.show(Target(), 300, 20)
        target.want_move = move
        wait_for(lambda: source.isVisible() and target.isVisible(), 5)
        settle(20)
        pointer_drag(source, target)
        return source, target

    def test_text(self):
        source, target = self.drop(lambda w: QTextDrag("h\u00e9llo", w))
        self.assertEqual(len(target.drops), 1)
        formats, text, files, data = target.drops[0]
        self.assertEqual(formats, ["text/plain;charset=UTF-8", "text/plain"])
        self.assertEqual(text, "h\u00e9llo")
        self.assertEqual(data, "h\u00e9llo".encode())
        self.assertFalse(source.result)  # copied, not moved
        self.assertIs(target.sources[0], source)
        self.assertIs(QDragObject.target(), target)

    def test_moved_data(self):
        def make(w):
            d = QStoredDrag("x-app/x", w)
            d.setEncodedData(b"a\0b")
            w.move_drag = d
            return d
        source, target = self.drop(lambda w: make(w), move=True)
        self.assertEqual(target.drops[0][0], ["x-app/x"])
        self.assertEqual(target.drops[0][3], b"a\0b")
        self.assertTrue(source.result)

    def test_uri_list(self):
        def make(w):
            d = QUriDrag(w)
            d.setEncodedData(b"file:///tmp/a%20b.txt\r\n# comment\r\nhttp://example.org/x\r\nfile://localhost/tmp/%C3%A9\r\n")
            return d
        source, target = self.drop(make)
        self.assertEqual(len(target.drops), 1)
        formats, text, files, data = target.drops[0]
        self.assertEqual(formats, ["text/uri-list"])
        self.assertEqual(files, ["/tmp/a b.txt", "/tmp/\u00e9"])


class DragView(QListView):
    """A list view whose drags carry the dragged item's text."""

    def __init__(self, parent=None):
        QListView.__init__(self, parent)
        self.calls = []
        self.answer = "item"

    def startDrag(self):
        self.calls.append("startDrag")
        QListView.startDrag(self)

    def dragObject(self):
        self.calls.append("dragObject")
        if self.answer is ZeroDivisionError:
            1 / 0
        if self.answer == "item":
            return QTextDrag(self.currentItem().text(0), self.viewport())
        return self.answer


class DropItem(QListViewItem):
    def __init__(self, view, text, log, answer=True):
        QListViewItem.__init__(self, view, text)
        self.log, self.answer = log, answer

    def acceptDrop(self, mime):
        s = QString()
        self.log.append(("acceptDrop", str(self.text(0)), QTextDrag.decode(mime, s) and str(s)))
        return self.answer

    def dragEntered(self):
        self.log.append(("dragEntered", str(self.text(0))))

    def dragLeft(self):
        self.log.append(("dragLeft", str(self.text(0))))

    def dropped(self, e):
        self.log.append(("dropped", str(self.text(0)), e.format(0), type(e).__name__))


def middle(r):
    return QPoint(r.x() + r.width() // 2, r.y() + r.height() // 2)


class ListViewDrags(Windows):
    # A press that starts no drag leaves the window manager's pointer state
    # near that place unsettled for a moment: each test's windows get a row
    # of their own, away from the other drags'.
    rows = iter(range(200, 100000, 170))

    def setUp(self):
        Windows.setUp(self)
        self.y = 200 + (next(self.rows) - 200) % 800

    def drag_item(self, view, item, target):
        pointer_drag(view.viewport(), target, middle(view.itemRect(item)))

    def drop_on(self, source, view, item):
        pointer_drag(source, view.viewport(), to=middle(view.itemRect(item)))

    def test_item_dragged_out(self):
        view = DragView()
        view.addColumn("name")
        first = QListViewItem(view, "first")
        second = QListViewItem(view, "second \u00e9")
        second.setDragEnabled(True)
        self.show(view, 20, self.y)
        target = self.show(Target(), 300, self.y)
        wait_for(lambda: view.isVisible() and target.isVisible(), 5)
        settle(20)
        self.drag_item(view, second, target)
        self.assertEqual(view.calls, ["startDrag", "dragObject"])
        self.assertEqual(len(target.drops), 1)
        self.assertEqual(target.drops[0][1], "second \u00e9")
        # The drop deletes the dragged item while the drag runs (a move).
        target.dropped_hook = lambda: view.clear()
        self.drag_item(view, second, target)
        self.assertEqual((len(target.drops), view.childCount()), (2, 0))
        self.assertEqual(error(lambda: second.text(0))[0], "RuntimeError")
        # An item that is not drag-enabled starts no drag.
        first = QListViewItem(view, "first")
        view.calls = []
        self.drag_item(view, first, target)
        self.assertEqual((view.calls, len(target.drops)), ([], 2))

    def test_bad_drag_objects(self):
        rows = [
            # (name, dragObject's answer, printed)
            ("None", None, ""),
            ("not a drag object", QPoint(1, 2), "Invalid result type from QListView.dragObject()"),
            ("raises", ZeroDivisionError, "ZeroDivisionError"),
        ]
        view = DragView()
        view.addColumn("name")
        item = QListViewItem(view, "x")
        item.setDragEnabled(True)
        self.show(view, 20, self.y)
        target = self.show(Target(), 300, self.y)
        settle(20)
        for name, answer, printed in rows:
            with self.subTest(name):
                view.answer = answer
                with stderr() as err:
                    self.drag_item(view, item, target)
                self.assertEqual(target.drops, [])
                self.assertIn(printed, err.getvalue())
                if not printed:
                    self.assertEqual(err.getvalue(), "")

    def test_drop_onto_items(self):
        log = []
        view = QListView(None)
        view.addColumn("name")
        # Items show in insertion order reversed: c above b above a.
        a = DropItem(view, "a", log)
        b = DropItem(view, "b", log, answer=False)
        c = DropItem(view, "c", log, answer="x")  # no integer: printed, taken as true
        for i in (a, b, c):
            i.setDropEnabled(True)
        source = self.show(Source(lambda w: QTextDrag("payload", w)), 20, self.y)
        self.show(view, 300, self.y)
        settle(20)
        with stderr() as err:
            self.drop_on(source, view, a)
        names = [entry[0] for entry in log]
        self.assertIn(("acceptDrop", "a", "payload"), log)
        self.assertEqual(log[-1], ("dropped", "a", "text/plain;charset=UTF-8", "QDropEvent"))
        # Entered and left in turn; b refused without taking the drop.
        entered = [entry[1] for entry in log if entry[0] == "dragEntered"]
        left = [entry[1] for entry in log if entry[0] == "dragLeft"]
        self.assertEqual(entered[-1], "a")
        self.assertEqual(left, entered[:-1])
        self.assertNotIn(("dropped", "b"), [entry[:2] for entry in log])
        self.assertEqual(names.count("dropped"), 1)
        del log[:]
        with stderr() as err:
            self.drop_on(source, view, c)
        self.assertEqual(log[-1][:2], ("dropped", "c"))
        self.assertIn("Invalid result type from QListViewItem.acceptDrop()", err.getvalue())
        # The view's own dropped signal tells of a drop onto its viewport
        # that no item took, once the view accepts drops; Qt 3 code connects
        # it by its signature.
        counter = QSpinBox(None)
        self.assertTrue(QObject.connect(view, "2dropped(QDropEvent*)", counter, "1stepUp()"))
        self.drop_on(source, view, a)
        self.assertEqual((log[-1][:2], counter.value()), (("dropped", "a"), 0))
        view.setAcceptDrops(True)
        del log[:]
        pointer_drag(source, view.viewport(), to=QPoint(20, view.viewport().height() - 8))
        self.assertEqual(counter.value(), 1)
        self.assertNotIn("dropped", [entry[0] for entry in log])

    def test_items_deleted_during_the_drag(self):
        class Clearing(DropItem):
            def dragEntered(self):
                # The item under the drag deletes every item of its view.
                DropItem.dragEntered(self)
                self.listView().clear()
        log = []
        view = QListView(None)
        view.addColumn("name")
        a = Clearing(view, "a", log)
        b = Clearing(view, "b", log)
        a.setDropEnabled(True)
        b.setDropEnabled(True)
        source = self.show(Source(lambda w: QTextDrag("payload", w)), 20, self.y)
        self.show(view, 300, self.y)
        self.drop_on(source, view, a)
        self.assertEqual(view.childCount(), 0)
        self.assertEqual([entry[0] for entry in log], ["dragEntered"])
        self.assertEqual(error(lambda: a.text(0))[0], "RuntimeError")


def drag_along(points):
    """Presses at the first global point, moves in steps through the others
    and releases at the last, in another process, while this one runs the
    event loop."""
    moves = []
    for a, b in zip(points, points[1:]):
        moves += [f"mousemove {a.x() + (b.x() - a.x()) * i // 8} {a.y() + (b.y() - a.y()) * i // 8} sleep 0.05"
                  for i in range(1, 9)]
    script = (f"xdotool mousemove {points[0].x()} {points[0].y()} sleep 0.2 mousedown 1 sleep 0.2 "
              f"{' '.join(moves)} sleep 0.3 mouseup 1")
    p = subprocess.Popen(["sh", "-c", script])
    deadline = time.monotonic() + 30
    while p.poll() is None and time.monotonic() < deadline:
        app.processEvents()
        time.sleep(0.01)
    settle(20)


class DraggingBox(QListBox):
    """A list box of the time that starts a drag of its current entry from
    its contents handlers, keeping the list box's own selection."""

    def __init__(self, parent):
        QListBox.__init__(self, parent)
        self.start = None

    def contentsMousePressEvent(self, e):
        self.start = (e.x(), e.y())
        QListBox.contentsMousePressEvent(self, e)

    def contentsMouseReleaseEvent(self, e):
        self.start = None
        QListBox.contentsMouseReleaseEvent(self, e)

    def contentsMouseMoveEvent(self, e):
        if self.start is not None and abs(e.x() - self.start[0]) + abs(e.y() - self.start[1]) > 6:
            self.start = None
            QTextDrag(self.currentText(), self.viewport()).dragCopy()
            return
        QListBox.contentsMouseMoveEvent(self, e)


class AcrossAListView(Windows):
    """Drags from a list box and from a list view in the window, across a
    list view whose items take the drop or not, along real pointer paths."""

    rows = ListViewDrags.rows  # a row of the screen of its own, as there
    setUp = ListViewDrags.setUp

    def window(self):
        top = QWidget(None)
        row = QHBoxLayout(top, 6, 30)
        self.box = DraggingBox(top)
        self.box.insertItem("boxed")
        self.source = DragView(top)
        self.source.addColumn("name")
        QListViewItem(self.source, "viewed").setDragEnabled(True)
        self.log = []
        self.target = QListView(top)
        self.target.addColumn("name")
        self.target.setSorting(-1)
        takes = DropItem(self.target, "takes", self.log)
        plain = DropItem(self.target, "plain", self.log)
        refuses = DropItem(self.target, "refuses", self.log, answer=False)
        takes.setDropEnabled(True)
        refuses.setDropEnabled(True)
        self.items = {"takes": takes, "plain": plain, "refuses": refuses}
        for w in (self.box, self.source, self.target):
            row.addWidget(w)
        top.resize(600, 220)
        top.move(20, self.y)
        top.show()
        self.windows.append(top)
        self.assertTrue(qthost_test.wait_until(lambda: (settle(), time.sleep(0.05), placed(top))[2], 5))
        settle(20)

    def at(self, view, where=None, dx=0):
        """A global point of `view`'s viewport: the middle of an item of the
        target, the empty space below them, or (None) the first entry; `dx`
        moves it sideways (to the left of the viewport with a negative one)."""
        vp = view.viewport()
        if where == "empty":
            p = QPoint(30, vp.height() - 10)
        elif where is not None:
            p = middle(view.itemRect(self.items[where]))
        elif isinstance(view, QListView):
            p = middle(view.itemRect(view.firstChild()))
        else:
            p = middle(view.itemRect(view.item(0)))
        return vp.mapToGlobal(QPoint(p.x() + dx, p.y()) if dx >= 0 else QPoint(dx, p.y()))

    def test_the_item_under_the_pointer_is_tracked_to_the_drop(self):
        rows = [
            # (name, source, where the drag enters the target, then goes; calls seen)
            ("from the list box, entering over empty space", "box", "empty", ["takes"],
             [("dragEntered", "takes"), ("acceptDrop", "takes", "boxed"), ("dropped", "takes")]),
            ("from the list view, entering over an item that refuses", "view", "refuses", ["plain", "takes"],
             [("dragEntered", "refuses"), ("acceptDrop", "refuses", "viewed"), ("dragLeft", "refuses"),
              ("dragEntered", "plain"), ("dragLeft", "plain"),
              ("dragEntered", "takes"), ("acceptDrop", "takes", "viewed"), ("dropped", "takes")]),
            ("entering over an item that takes no drops", "box", "plain", ["takes"],
             [("dragEntered", "plain"), ("dragLeft", "plain"),
              ("dragEntered", "takes"), ("acceptDrop", "takes", "boxed"), ("dropped", "takes")]),
            ("leaving again without a drop", "box", "takes", ["out"],
             [("dragEntered", "takes"), ("acceptDrop", "takes", "boxed"), ("dragLeft", "takes")]),
        ]
        self.window()
        for name, source, entry, path, calls in rows:
            with self.subTest(name):
                del self.log[:]
                self.box.clearSelection()
                view = self.box if source == "box" else self.source
                # Beside the target at the height where it enters, then in.
                points = [self.at(view), self.at(self.target, entry, -15), self.at(self.target, entry)]
                points += [self.at(self.target, entry, -15) if where == "out" else self.at(self.target, where)
                           for where in path]
                drag_along(points)
                seen = []
                for call in self.log:
                    call = call if call[0] == "acceptDrop" else call[:2]
                    if not seen or seen[-1] != call:  # acceptDrop is asked again on each move
                        seen.append(call)
                self.assertEqual(seen, calls)
                if source == "box":  # the base calls kept the list box's selection
                    self.assertTrue(self.box.isSelected(0))
                time.sleep(0.6)


class Src(QMimeSource):
    """A Python MIME source answering from class attributes."""
    formats = ["text/plain"]
    data = "hi"

    def format(self, i):
        f = self.formats
        return f[i] if isinstance(f, list) and i < len(f) else (f if i == 0 and not isinstance(f, list) else None)

    def encodedData(self, mime):
        return self.data


class PythonSources(unittest.TestCase):
    def decode(self, src):
        s = QString()
        with stderr() as err:
            ok = (QTextDrag.canDecode(src), QTextDrag.decode(src, s))
        return ok, str(s), err.getvalue()

    def test_sources_read_by_qt(self):
        rows = [
            # (name, formats, data, (canDecode, decode), text, printed)
            ("text", ["text/plain"], "hi", (True, True), "hi", ""),
            ("charset", ["text/plain;charset=ISO-8859-1"], b"caf\xe9", (True, True), "caf\u00e9", ""),
            ("no text format", ["image/png"], "hi", (False, False), "", ""),
            ("unknown charset", ["text/plain;charset=x-none"], "hi", (False, False), "", ""),
            ("format None", None, "hi", (False, False), "", ""),
            ("format of wrong type", 5, "hi", (False, False), "", "Invalid result type from QMimeSource.format()"),
            ("data None", ["text/plain"], None, (True, True), "",
             "Cannot convert Python object to an instance of QByteArray"),
        ]
        for name, formats, data, ok, text, printed in rows:
            with self.subTest(name):
                src = Src()
                src.formats, src.data = formats, data
                got = self.decode(src)
                self.assertEqual(got[:2], (ok, text))
                self.assertIn(printed, got[2])

    def test_encoded_data_keeps_nul_bytes(self):
        # The base class's method calls through the virtual table, as Qt does.
        src = Src()
        src.data = "a\0b"
        self.assertEqual(bytes(QMimeSource.encodedData(src, "text/plain")), b"a\0b")
        src.data = QByteArray(b"x\0y\0")
        self.assertEqual(bytes(QMimeSource.encodedData(src, "text/plain")), b"x\0y\0")
        self.assertEqual(QMimeSource.format(src), "text/plain")

    def test_abstract_methods(self):
        class Bare(QMimeSource):
            pass
        bare = Bare()
        with stderr() as err:
            self.assertFalse(QTextDrag.canDecode(bare))
            self.assertEqual(bytes(bare.encodedData("text/plain")), b"")
        self.assertIn("NameError: QMimeSource.format() is abstract and must be overridden", err.getvalue())
        self.assertIn("NameError: QMimeSource.encodedData() is abstract and must be overridden", err.getvalue())

    def test_provides_results(self):
        class P(Src):
            def provides(self, mime):
                return self.answer
        # A result that is no integer is reported, and Qt takes it as true.
        rows = [(True, True), (1, True), (0, False), (False, False), (None, True), ([], True)]
        for answer, expected in rows:
            with self.subTest(answer=answer):
                p = P()
                p.answer = answer
                with stderr():
                    # QUriDrag asks provides through the virtual table.
                    self.assertEqual(QUriDrag.canDecode(p), expected)

    def test_drag_objects_as_sources(self):
        t = QTextDrag("x\u00e9")
        self.assertEqual([t.format(0), t.format(1), t.format(2)], ["text/plain;charset=UTF-8", "text/plain", None])
        t.setSubtype("html")
        self.assertEqual(t.format(1), "text/html")
        s, sub = QString(), QCString("html")
        self.assertTrue(QTextDrag.decode(t, s, sub))
        self.assertEqual((str(s), str(sub)), ("x\u00e9", "html"))
        self.assertFalse(QTextDrag.decode(t, s, QCString("rtf")))
        d = QStoredDrag("x-app/x")
        d.setEncodedData("a\0b")
        self.assertEqual((d.format(0), d.format(1), bytes(d.encodedData("X-APP/X"))), ("x-app/x", None, b"a\0b"))
        self.assertTrue(d.provides("x-app/x"))
        self.assertNotEqual(d.serialNumber(), QStoredDrag("x-app/x").serialNumber())

    def test_refusals(self):
        rows = [
            ("drop site on None", lambda: QDropSite(None), "RuntimeError"),
            ("canDecode None", lambda: QTextDrag.canDecode(None), "RuntimeError"),
            ("decodeLocalFiles None", lambda: QUriDrag.decodeLocalFiles(None, QStringList()), "RuntimeError"),
            ("decode into a str", lambda: QTextDrag.decode(QTextDrag("a"), "s"), "no error"),  # the text goes
            ("setEncodedData None", lambda: QStoredDrag("a/b").setEncodedData(None), "TypeError"),
            ("drag mode out of range", lambda: QTextDrag("a").drag(7), "ValueError"),
        ]
        for name, call, exc in rows:
            with self.subTest(name):
                self.assertEqual((error(call) or ("no error",))[0], exc)

    def test_native_owned_with_widget(self):
        import gc, weakref
        w = QWidget(None)
        ref = weakref.ref(QTextDrag("t", w))
        gc.collect()
        self.assertIsNotNone(ref())
        del w
        gc.collect()
        self.assertIsNone(ref())

    def test_factory(self):
        f = QMimeSourceFactory.defaultFactory()
        self.assertIs(f, QMimeSourceFactory.defaultFactory())
        f.setPixmap("p", QPixmap(2, 2))
        QMimeSourceFactory(f).setPixmap("q", QPixmap(1, 1))
        self.assertEqual(error(lambda: f.setPixmap("p", None))[0], "RuntimeError")


class Dropped(QDropEvent):
    """A drop event made in Python that answers as a MIME source itself."""
    formats = ["text/plain"]
    payload = "from python"

    def format(self, i):
        return self.formats[i] if i < len(self.formats) else None

    def encodedData(self, mime):
        return self.payload


class PythonDropEvents(unittest.TestCase):
    def test_a_drop_event_made_in_python_keeps_its_own_point(self):
        for cls in (QDropEvent, QDragMoveEvent, QDragEnterEvent):
            with self.subTest(cls.__name__):
                e = cls(QPoint(1, 2))
                p = e.pos()
                e.setPoint(QPoint(7, 8))
                self.assertEqual((p.x(), p.y(), e.pos().x()), (7, 8, 7))
                copy = cls(e)
                e.setPoint(QPoint(9, 9))
                self.assertEqual((copy.pos().x(), copy.pos().y(), p.y()), (7, 8, 9))
                del e
                self.assertEqual(p.x(), 9)       # the point keeps its event

    def test_overrides_answer_qt_and_the_binding(self):
        for cls in (QDropEvent, QDragMoveEvent, QDragEnterEvent):
            with self.subTest(cls.__name__):
                E = type("E", (cls,), {k: v for k, v in vars(Dropped).items() if k in
                                        ("format", "encodedData", "formats", "payload")})
                e = E(QPoint(1, 2))
                # The binding passing the event as a MIME source.
                s = QString()
                self.assertTrue(QTextDrag.canDecode(e))
                self.assertTrue(QTextDrag.decode(e, s))
                self.assertEqual(str(s), "from python")
                self.assertEqual(QMimeSource.format(e), "text/plain")
                # Qt 3's data() and provides() ask the virtuals too.
                self.assertEqual(bytes(e.data("text/plain")), b"from python")
                self.assertTrue(e.provides("text/plain"))
                # The methods of the same names are QDropEvent's own: empty.
                self.assertEqual((QDropEvent.format(e), bytes(QDropEvent.encodedData(e, "text/plain"))), (None, b""))

    def test_qt_widget_reads_the_overrides(self):
        # Qt's line edit takes a drop's text from the event's data.
        le = QLineEdit(None)
        e = Dropped(QPoint(1, 1))
        le.dropEvent(e)
        self.assertEqual(str(le.text()), "from python")
        self.assertTrue(e.isAccepted())

    def test_list_view_drop_asks_the_event(self):
        # The view's own drop handler asks the item with the event as its
        # MIME source, and the item gets the very event Python made.
        log = []
        view = QListView(None)
        view.addColumn("name")
        item = DropItem(view, "a", log)
        view.resize(200, 200)
        view.show()
        settle()
        at = view.itemRect(item)
        e = Dropped(QPoint(at.x() + 5, at.y() + 5))
        view.contentsDropEvent(e)
        self.assertEqual((log, e.isAccepted()), ([], False))  # not drop-enabled
        item.setDropEnabled(True)
        view.contentsDropEvent(e)
        self.assertEqual(log, [("acceptDrop", "a", "from python"), ("dropped", "a", "text/plain", "Dropped")])
        self.assertTrue(e.isAccepted())
        self.assertEqual(error(lambda: view.contentsDropEvent(None))[0], "RuntimeError")
        self.assertIn(error(lambda: QListViewItem.dropped(item, None))[0], ("TypeError", "RuntimeError"))
        self.assertFalse(QListViewItem.acceptDrop(item, None))
        self.assertIsNone(view.dragObject())
        view.close()

    def test_bad_answers_are_printed(self):
        rows = [
            # (name, format answer, data answer, decoded text, printed)
            ("format of wrong type", 5, "x", None, "Invalid result type from QMimeSource.format()"),
            ("format raises", ZeroDivisionError, "x", None, "ZeroDivisionError"),
            ("data None", "text/plain", None, "", "Cannot convert Python object to an instance of QByteArray"),
        ]
        for name, fmt, data, text, printed in rows:
            with self.subTest(name):
                class E(QDropEvent):
                    def format(self, i):
                        if fmt is ZeroDivisionError:
                            1 / 0
                        return fmt if i == 0 else None

                    def encodedData(self, mime):
                        return data
                s = QString()
                with stderr() as err:
                    ok = QTextDrag.decode(E(QPoint(0, 0)), s)
                self.assertEqual(ok and str(s), text if text is not None else False)
                self.assertIn(printed, err.getvalue())

    def test_without_overrides_and_copies(self):
        e = QDragMoveEvent(QPoint(3, 4))
        self.assertFalse(QTextDrag.canDecode(e))
        self.assertEqual((QMimeSource.format(e), e.type()), (None, 61))
        # A copy carries its original's own data, not its subclass's answers,
        # and outlives it.
        M = type("M", (QDragMoveEvent,), {k: v for k, v in vars(Dropped).items() if k in
                                          ("format", "encodedData", "formats", "payload")})
        d = M(QPoint(5, 6))
        c = QDragMoveEvent(d)
        del d
        self.assertEqual((c.type(), c.pos().x(), c.answerRect().x(), QMimeSource.format(c)), (61, 5, 5, None))
        # A drop event of another event's type is natively complete, so Qt
        # may read it as the event its type names.
        w = QLineEdit(None)
        for e in (QDropEvent(QPoint(1, 1), QEvent.DragMove), QDropEvent(QPoint(1, 1), QEvent.DragEnter),
                  Dropped(QPoint(1, 1), QEvent.DragMove)):
            QApplication.sendEvent(w, e)
        self.assertEqual(QDragMoveEvent(QPoint(0, 0), 63).answerRect().width(), 1)


def main(argv):
    qthost_test.run(argv)
