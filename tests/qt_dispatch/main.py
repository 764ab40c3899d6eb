"""Python reimplementations of virtual functions reached from Qt's own calls:
the per-object method cache, invalid results, exceptions and event filters."""
import ctypes
import subprocess
import sys
import threading
import time
import unittest

import qthost_test
from qthost_test import stderr
from qt import *

app = QApplication(["qt_dispatch"])


def painted(widgets):
    for w in widgets:
        w.resize(60, 40)
        w.show()
    return qthost_test.wait_until(lambda: app.processEvents() or all(w.paints for w in widgets), 5)


class Painting(unittest.TestCase):
    def test_override_reached_and_cache_per_object(self):
        class W(QWidget):
            def __init__(self, *a):
                QWidget.__init__(self, *a)
                self.paints = []
        class P(W):
            def paintEvent(self, e):
                self.paints.append(type(e).__name__)
        first = P()
        self.assertTrue(painted([first]))
        self.assertEqual(first.paints[0], "QPaintEvent")

        class Late(W):
            pass
        old, probe = Late(), P()
        old.resize(60, 40)
        old.show()
        self.assertTrue(painted([probe]))  # shown together: old has had its first paint too
        probe.hide()
        Late.paintEvent = lambda self, e: self.paints.append("late")
        old.paintEvent = lambda e: old.paints.append("instance")
        new = Late()
        self.assertTrue(painted([new]))
        old.update()
        app.processEvents()
        self.assertEqual(old.paints, [])      # looked up once, before the class had it
        self.assertIn("late", new.paints)     # a new object sees it
        for w in (first, old, new):
            w.hide()

    def test_answers_stay_per_object_and_function_when_the_class_changes(self):
        # The objects of a class share their looked-up answers while the class
        # is unchanged; a change must not hand one object's answer to another
        # object that had not looked that function up yet.
        class Watch(QObject):
            def __init__(self):
                QObject.__init__(self)
                self.painted = set()
            def eventFilter(self, o, e):
                if e.type() == QEvent.Paint:
                    self.painted.add(id(o))
                return False
        class C(QWidget):
            def __init__(self):
                QWidget.__init__(self)
                self.paints = []
        watch = Watch()
        early, late = C(), C()
        for w in (early, late):
            w.installEventFilter(watch)
            w.resize(60, 40)
        late.show()  # calls through its cache, but no paint yet
        late.hide()
        early.show()
        self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or id(early) in watch.painted, 5))
        C.paintEvent = lambda self, e: self.paints.append("late")
        self.assertTrue(painted([late]))
        early.update()
        app.processEvents()
        self.assertEqual(early.paints, [])  # looked up before the class had it
        self.assertTrue(painted([C()]))
        for w in (early, late):
            w.hide()

    def test_errors_are_printed_and_painting_goes_on(self):
        class Bad(QWidget):
            paints = []
            def paintEvent(self, e):
                raise ValueError("paint failed")
        class Wrong(QWidget):
            paints = []
            def paintEvent(self, e):
                return 1
        class Good(QWidget):
            def __init__(self):
                QWidget.__init__(self)
                self.paints = []
            def paintEvent(self, e):
                self.paints.append(1)
        bad, wrong, good = Bad(), Wrong(), Good()
        with stderr() as err:
            for w in (bad, wrong):
                w.show()
            self.assertTrue(painted([good]))
            app.processEvents()
        text = err.getvalue()
        self.assertIn("ValueError: paint failed", text)
        self.assertIn("TypeError: Invalid result type from QWidget.paintEvent()", text)
        for w in (bad, wrong, good):
            w.hide()


class Lifetime(unittest.TestCase):
    def test_last_reference_dropped_inside_its_own_handler(self):
        holder, done = {}, []
        class W(QWidget):
            def paintEvent(self, e):
                holder.clear()  # the last reference, while Qt is painting this widget
                done.append(1)
        holder["w"] = W()
        holder["w"].resize(40, 40)
        holder["w"].show()
        self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or done, 5))
        for _ in range(5):
            app.processEvents()  # the deferred deletion runs here
        self.assertEqual(holder, {})


class Input(unittest.TestCase):
    def test_click_and_key_reach_python(self):
        class W(QWidget):
            def __init__(self):
                QWidget.__init__(self)
                self.got, self.paints = [], []
            def paintEvent(self, e):
                self.paints.append(1)
            def mousePressEvent(self, e):
                self.got.append((type(e).__name__, e.x(), e.y(), e.button()))
                return "not None"  # printed, and the program goes on
            def keyPressEvent(self, e):
                self.got.append((type(e).__name__, e.key(), e.ascii()))
        w = W()
        w.setCaption("qt_dispatch input")
        self.assertTrue(painted([w]))
        win = subprocess.run(["xdotool", "search", "--sync", "--name", "qt_dispatch input"],
                             capture_output=True, text=True, timeout=10).stdout.split()[0]
        with stderr() as err:
            subprocess.run(["xdotool", "windowactivate", "--sync", win], timeout=10)
            subprocess.run(["xdotool", "mousemove", "--window", win, "20", "20", "click", "1"], check=True, timeout=10)
            self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or w.got, 5))
            w.setFocus()
            subprocess.run(["xdotool", "key", "--window", win, "a"], check=True, timeout=10)
            self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or len(w.got) > 1, 5))
        # Qt 3 values: LeftButton 1, Key_A 0x41.
        self.assertEqual(w.got[:2], [("QMouseEvent", 20, 20, 1), ("QKeyEvent", 0x41, ord("a"))])
        self.assertIn("TypeError: Invalid result type from QWidget.mousePressEvent()", err.getvalue())
        w.hide()


class EventFilters(unittest.TestCase):
    def test_only_qt3_event_types_reach_python(self):
        class Filter(QObject):
            types = set()
            def eventFilter(self, watched, event):
                self.types.add(event.type())
                return False
        f, w = Filter(), QWidget()
        w.installEventFilter(f)
        w.resize(80, 60)
        w.show()
        self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or QEvent.Show in f.types, 5))
        w.hide()
        app.processEvents()
        self.assertTrue({QEvent.Show, QEvent.Hide} <= f.types, f.types)
        self.assertNotIn(0, f.types, "Qt 6's own event types never reach Python")

    def test_results(self):
        # A result that is no integer (None included) is reported, and Qt takes it as true.
        rows = [("None", None, False), ("false", 0, True), ("true", True, False), ("wrong", "x", False)]
        for name, result, reaches in rows:
            with self.subTest(name):
                class Filter(QObject):
                    def eventFilter(self, watched, event):
                        self.seen = watched
                        return result
                class W(QWidget):
                    def __init__(self):
                        QWidget.__init__(self)
                        self.paints = []
                    def paintEvent(self, e):
                        self.paints.append(1)
                f, w = Filter(), W()
                w.installEventFilter(f)
                with stderr():
                    got = painted([w])
                self.assertEqual(bool(got), reaches)
                self.assertIs(f.seen, w)
                w.hide()


class AnswersWithoutTheLock(unittest.TestCase):
    """Once a class's look-up has found no Python function for a virtual
    function, Qt's calls of it on other objects of the class need no
    interpreter lock: a thread that holds the lock does not hold them up."""

    def items(self, v, cls, tag):
        return [cls(v, "%s %d" % (tag, i)) for i in range(40)]

    def view(self):
        v = QListView()
        v.addColumn("c")
        v.setSelectionMode(QListView.Multi)
        return v

    def test_items_answer_while_another_thread_holds_the_lock(self):
        class Sub(QListViewItem):
            pass
        # The first object of each class looks up under the lock.
        warm = self.view()
        for cls in (QListViewItem, Sub):
            self.items(warm, cls, "warm")
        QTimer.singleShot(0, warm, "1invertSelection()")
        end = time.monotonic() + 0.3
        while time.monotonic() < end:
            app.processEvents()
        self.assertTrue(warm.firstChild().isSelected())

        v = self.view()
        items = self.items(v, QListViewItem, "plain") + self.items(v, Sub, "sub")
        keep_lock = ctypes.PyDLL(None)  # its calls keep the interpreter lock
        # Started by the GUI thread once the inversion has returned; a timer,
        # unlike the items, may be asked from another thread.
        done = QTimer()
        done.start(10**8)
        done.stop()
        seen = []

        def hold():
            time.sleep(0.1)  # taken back once the GUI thread waits in its event loop
            keep_lock.usleep(1000000)
            keep_lock.usleep(1000000)
            # Still under the same hold: whether the GUI thread got through.
            seen.append(done.isActive())

        interval = sys.getswitchinterval()
        sys.setswitchinterval(60)  # the GUI thread cannot take the lock from it
        try:
            QTimer.singleShot(500, v, "1invertSelection()")
            QTimer.singleShot(600, done, "1start()")
            QTimer.singleShot(3500, app, "1quit()")
            holder = threading.Thread(target=hold)
            holder.start()
            app.exec_loop()
            holder.join()
        finally:
            sys.setswitchinterval(interval)
        self.assertEqual(seen, [True])
        self.assertEqual([(i.height() > 0, i.isSelected()) for i in items], [(True, True)] * len(items))

        # The class changes: a function an object has looked up keeps its
        # answer, one it has not is found.
        calls = []
        Sub.setSelected = lambda self, on: calls.append(("select", str(self.text(0))))
        Sub.compare = lambda self, other, column, ascending: calls.append("compare") or 0
        late = Sub(v, "late")
        v.selectAll(False)  # asks the items that are selected: all but the new one
        v.selectAll(True)
        self.assertEqual([c for c in calls if c != "compare"], [("select", "late")])
        v.setSorting(0)
        v.firstChild()  # sorts
        self.assertIn("compare", calls)


class ItemOverridesAddedLater(unittest.TestCase):
    """An item looks a virtual function up on its class at Qt's first call of
    it, and keeps that answer: the many items of a class with no override
    take it from the class without the lock, and still find one the class
    gained before their first call."""

    def test_set_height_added_to_the_class_after_items_exist(self):
        class Sub(QListViewItem):
            pass

        class Other(QListViewItem):
            pass
        # Other gets the class module's class's override, never its instance's.
        for name, cls, inherited in (("the class module's class", QListViewItem, ["instance attribute"]),
                                     ("a Python subclass", Sub, [])):
            with self.subTest(name):
                shown, unshown = QListView(), QListView()
                for v in (shown, unshown):
                    v.addColumn("c")
                asked = [cls(shown, "asked %d" % i) for i in range(3)]
                shown.show()  # the first layout sets each item's height
                app.processEvents()
                self.assertTrue(all(i.height() > 0 for i in asked))
                unasked = [cls(unshown, "unasked %d" % i) for i in range(3)]
                own = Other(unshown, "instance attribute")
                calls = []
                try:
                    cls.setHeight = lambda self, h: calls.append(str(self.text(0)))
                    own.setHeight = asked[1].setHeight = lambda h: calls.append("instance")
                    late = cls(unshown, "late")
                    for i in asked:
                        i.setup()  # as Qt 3's own code does; the items asked before
                    unshown.show()  # the others' first layout
                    app.processEvents()
                finally:
                    del cls.setHeight
                self.assertEqual(sorted(calls), sorted(["unasked 0", "unasked 1", "unasked 2", "late"] + inherited))
                self.assertEqual([i.height() > 0 for i in asked + [own]], [True] * 3 + [not inherited])
                for v in (shown, unshown):
                    v.hide()


def main(argv):
    qthost_test.run(argv)
