"""Scroll views inside qthost: a contents area far larger than Qt's widget
size limit, drawn and clicked through the Qt 3 virtual functions with
contents coordinates, the shared drawContents name, and hostile calls."""
import functools
import subprocess
import unittest

import qthost_test
import qtgui
from qthost_test import error, stderr
from qtgui import settle, wait_for
from qt import *

app = QApplication(["qt_scrollview"])
BIG = 100000


class Canvas(QScrollView):
    """Records what it is asked to draw and where it is clicked."""

    def __init__(self):
        QScrollView.__init__(self)
        self.asked, self.presses, self.frames = [], [], 0

    def drawContents(self, p, cx=None, cy=None, cw=None, ch=None):
        if cx is None:  # the frame's one-argument form
            self.frames += 1
            return
        self.asked.append((cx, cy, cw, ch))
        p.fillRect(cx, cy, cw, ch, QBrush(QColor(255, 0, 0)))

    def contentsMousePressEvent(self, e):
        self.presses.append((e.x(), e.y()))


def painted(view):
    """Waits for the view's next contents painting."""
    wait_for(lambda: view.asked, 5)


show = functools.partial(qtgui.shown, width=300, height=200, settle_n=10)


class HugeContents(unittest.TestCase):
    def test_only_the_exposed_rectangle_is_drawn(self):
        v = Canvas()
        v.resizeContents(BIG, BIG)
        show(v)
        self.assertEqual((v.contentsWidth(), v.contentsHeight()), (BIG, BIG))
        vw, vh = v.visibleWidth(), v.visibleHeight()
        self.assertTrue(0 < vw < 300 and 0 < vh < 200)
        v.asked.clear()
        v.setContentsPos(BIG, BIG)  # clamped to the end
        painted(v)
        self.assertEqual((v.contentsX(), v.contentsY()), (BIG - vw, BIG - vh))
        self.assertTrue(v.asked)
        for cx, cy, cw, ch in v.asked:
            self.assertTrue(BIG - vw <= cx and cx + cw <= BIG and BIG - vh <= cy and cy + ch <= BIG, (cx, cy, cw, ch))
        # A small scroll repaints only the strip that comes into view.
        v.asked.clear()
        v.scrollBy(0, -10)
        painted(v)
        self.assertEqual(v.contentsY(), BIG - vh - 10)
        self.assertEqual(v.asked and max(ch for _, _, _, ch in v.asked), 10)
        # The frame's drawContents(QPainter) reaches the same Python method.
        self.assertGreater(v.frames, 0)

    def test_a_click_reaches_the_contents_handler_in_contents_coordinates(self):
        v = Canvas()
        v.resizeContents(BIG, BIG)
        show(v)
        v.setContentsPos(5000, 7000)
        settle()
        vp = v.viewport()
        self.assertIs(vp, v.viewport())
        win = str(int(vp.winId()))
        subprocess.run(["xdotool", "mousemove", "--window", win, "20", "30", "click", "1"], check=True, timeout=10)
        self.assertTrue(wait_for(lambda: v.presses, 5))
        self.assertEqual(v.presses[0], (5020, 7030))
        p = v.contentsToViewport(QPoint(5020, 7030))
        self.assertEqual((p.x(), p.y()), (20, 30))
        p = v.viewportToContents(QPoint(0, 0))
        self.assertEqual((p.x(), p.y()), (5000, 7000))

    def test_ensure_visible_and_modes(self):
        v = QScrollView()
        v.resizeContents(2000, 2000)
        show(v)
        v.ensureVisible(1500, 1500)
        settle()
        self.assertTrue(v.contentsX() <= 1500 < v.contentsX() + v.visibleWidth())
        self.assertTrue(v.contentsY() <= 1500 < v.contentsY() + v.visibleHeight())
        for mode, read in ((QScrollView.AlwaysOff, 1), (QScrollView.AlwaysOn, 2), (QScrollView.Auto, 0), (99, 0), (-5, 0)):
            with self.subTest(mode=mode):
                v.setVScrollBarMode(mode)
                self.assertEqual(v.vScrollBarMode(), read)
        v.setHScrollBarMode(QScrollView.AlwaysOff)
        v.setVScrollBarMode(QScrollView.AlwaysOff)
        settle()
        s = v.viewportSize(300, 200)
        self.assertEqual((s.width(), s.height()), (300 - 2 * v.frameWidth(), 200 - 2 * v.frameWidth()))
        f = 2 * v.frameWidth()
        for w, h, expected in ((-2147483648, -1, (0, 0)), (2147483647, -2147483648, (2147483647 - f, 0))):
            with self.subTest(size=(w, h)):
                s = v.viewportSize(w, h)
                self.assertEqual((s.width(), s.height()), expected)


def hearing(cls):
    """A subclass of `cls` whose contents mouse handlers log the event's
    kind and point, then call the base."""
    def handler(name):
        def handle(self, e):
            self.heard.append((name, e.x(), e.y()))
            getattr(cls, name)(self, e)
        return handle
    names = ["contentsMousePressEvent", "contentsMouseReleaseEvent", "contentsMouseDoubleClickEvent",
             "contentsMouseMoveEvent"]
    return type("Hearing" + cls.__name__, (cls,), {n: handler(n) for n in names})


class EveryScrollView(unittest.TestCase):
    def hearing_view(self, cls):
        """A hearing `cls` below a line edit in a window of its own (not shown yet)."""
        top = QWidget()
        box = QVBoxLayout(top, 4, 4)
        box.addWidget(QLineEdit(top))
        v = hearing(cls)(top)
        v.heard = []
        box.addWidget(v)
        return top, v

    def test_each_class_hears_clicks_drags_and_double_clicks_in_contents_coordinates(self):
        def fill(v):
            if isinstance(v, QListBox):
                for i in range(40):
                    v.insertItem("entry %d" % i)
            elif isinstance(v, QListView):
                v.addColumn("name")
                for i in range(40):
                    QListViewItem(v, "entry %d" % i)
            elif isinstance(v, QTextEdit):
                v.setText("<p>line</p>" * 80)
            else:
                v.resizeContents(600, 2000)
        for cls in (QScrollView, QListBox, QListView, QTextEdit, QTextBrowser):
            with self.subTest(cls.__name__):
                top, v = self.hearing_view(cls)
                fill(v)
                show(top)
                v.setContentsPos(0, 40)
                settle()
                dy = v.contentsY()
                self.assertGreater(dy, 0)
                win = str(int(v.viewport().winId()))
                subprocess.run(["xdotool", "mousemove", "--window", win, "20", "30", "click", "--repeat", "2", "1",
                                "mousedown", "1", "mousemove", "--window", win, "40", "50", "mouseup", "1"],
                               check=True, timeout=10)
                # Every event the checks below read: the drag's move to (40, 50)
                # and the release that ends the drag, which come after each
                # handler has been heard once.
                def dragged():
                    names = [name for name, _, _ in v.heard]
                    move = ("contentsMouseMoveEvent", 40, 50 + dy)
                    return move in v.heard and "contentsMouseReleaseEvent" in \
                        names[v.heard.index(move):] and "contentsMouseDoubleClickEvent" in names
                self.assertTrue(wait_for(dragged, 5), v.heard)
                first = {}
                for name, x, y in v.heard:
                    first.setdefault(name, (x, y))
                self.assertIn("contentsMouseMoveEvent", first)
                del first["contentsMouseMoveEvent"]
                self.assertIn(("contentsMouseMoveEvent", 40, 50 + dy), v.heard)
                self.assertEqual(first, {"contentsMousePressEvent": (20, 30 + dy),
                                         "contentsMouseReleaseEvent": (20, 30 + dy),
                                         "contentsMouseDoubleClickEvent": (20, 30 + dy)})
                top.hide()
                settle()

    def test_only_the_views_that_follow_the_pointer_hear_moves_without_a_button(self):
        # (class, tracking turned on by the program, whether a hover reaches
        # contentsMouseMoveEvent)
        rows = [(QScrollView, False, False), (QScrollView, True, True), (QListBox, False, True),
                (QListView, False, True), (QTextEdit, False, True), (QTextBrowser, False, True)]
        for cls, turned_on, tracking in rows:
            with self.subTest(cls.__name__, turned_on=turned_on):
                top, v = self.hearing_view(cls)
                if turned_on:
                    v.viewport().setMouseTracking(True)
                show(top)
                win = str(int(v.viewport().winId()))
                subprocess.run(["xdotool", "mousemove", "--window", win, "10", "10"], check=True, timeout=10)
                settle()
                for x in (20, 30, 40, 50, 60):
                    subprocess.run(["xdotool", "mousemove", "--window", win, str(x), "40"], check=True,
                                   timeout=10)
                    qtgui.after_input(0.05, 3)
                moves = lambda: [h for h in v.heard if h[0] == "contentsMouseMoveEvent"]
                if tracking:
                    wait_for(lambda: len(moves()) >= 5, 3)
                self.assertEqual(bool(moves()), tracking)
                # With a button down every view hears the drag.
                del v.heard[:]
                subprocess.run(["xdotool", "mousedown", "1", "mousemove", "--window", win, "80", "60",
                                "mouseup", "1"], check=True, timeout=10)
                wait_for(lambda: ("contentsMouseMoveEvent", 80, 60 + v.contentsY()) in v.heard, 3)
                self.assertIn(("contentsMouseMoveEvent", 80, 60 + v.contentsY()), v.heard)
                top.hide()
                settle()


class Overrides(unittest.TestCase):
    def test_qt_calls_reach_overrides_and_methods_do_not(self):
        calls = []

        class V(QScrollView):
            def setContentsPos(self, x, y):
                calls.append((x, y))
                QScrollView.setContentsPos(self, x, y)

            def setVScrollBarMode(self, m):
                calls.append(("mode", m))

        v = V()
        v.resizeContents(1000, 1000)
        show(v)
        v.scrollBy(10, 20)  # Qt's own call of the virtual
        self.assertEqual(calls, [(10, 20)])
        self.assertEqual((v.contentsX(), v.contentsY()), (10, 20))
        calls.clear()
        QScrollView.setVScrollBarMode(v, QScrollView.AlwaysOn)  # the method runs Qt's setter
        self.assertEqual((calls, v.vScrollBarMode()), ([], 2))

    def test_a_wrong_result_is_reported_and_qt_goes_on(self):
        class V(QScrollView):
            def contentsMousePressEvent(self, e):
                return 0

        v = V()
        v.resizeContents(500, 500)
        show(v)
        e = QMouseEvent(QEvent.MouseButtonPress, QPoint(5, 5), Qt.LeftButton, Qt.LeftButton)
        with stderr() as err:
            QApplication.sendEvent(v.viewport(), e)
        self.assertIn("Invalid result type from QScrollView.contentsMousePressEvent()", err.getvalue())


class Hostile(unittest.TestCase):
    def test_bad_arguments_end_in_exceptions(self):
        v = QScrollView()
        cases = [
            ("None point", lambda: v.contentsToViewport(None), "TypeError"),
            ("None painter", lambda: v.drawContents(None, 0, 0, 1, 1), "TypeError"),
            ("None event", lambda: v.contentsMousePressEvent(None), "TypeError"),
            ("None filter object", lambda: v.eventFilter(None, None), "TypeError"),
            ("wrong type", lambda: v.resizeContents("a", 1), "TypeError"),
        ]
        for name, call, kind in cases:
            with self.subTest(name):
                r = error(call)
                self.assertIsNotNone(r)
                self.assertIn(r[0], (kind, "RuntimeError"))
        # Values at the 32-bit limits neither crash nor wrap.
        v.resizeContents(2**31 - 1, 2**31 - 1)
        show(v)
        v.scrollBy(2**31 - 1, 2**31 - 1)
        v.scrollBy(-2**31, -2**31)
        v.ensureVisible(2**31 - 1, -2**31)
        v.resizeContents(-5, -5)
        settle()
        self.assertEqual((v.contentsWidth(), v.contentsX()), (0, 0))

    def test_offsets_at_the_32_bit_limits_are_cut_not_wrapped(self):
        M, m = 2**31 - 1, -2**31
        far = 2**31 - 1 - 16777215   # the farthest a widget may be placed

        class V(QScrollView):
            offsets = []

            def drawContents(self, p, cx=None, cy=None, cw=None, ch=None):
                if cx is not None:
                    self.offsets.append((cx, cy, cw, ch))

        win = QWidget()
        box = QVBoxLayout(win)
        v = V(win)
        box.addWidget(v)
        box.addWidget(QLineEdit(win))
        kid = QPushButton("kid", v.viewport())
        v.resizeContents(M, M)
        show(win)
        v.setContentsPos(M, M)
        settle()
        cx, cy = v.contentsX(), v.contentsY()
        self.assertTrue(cx > M - 1000 and cy > M - 1000, (cx, cy))

        def xy(p):
            return p.x(), p.y()
        cases = [
            ("to viewport, in range", lambda: xy(v.contentsToViewport(QPoint(cx + 5, cy + 7))), (5, 7)),
            ("to viewport, far side", lambda: xy(v.contentsToViewport(QPoint(m, m))), (m, m)),
            ("to viewport, near side", lambda: xy(v.contentsToViewport(QPoint(M, 0))), (M - cx, -cy)),
            ("to contents, in range", lambda: xy(v.viewportToContents(QPoint(m, -3))), (m + cx, cy - 3)),
            ("to contents, far side", lambda: xy(v.viewportToContents(QPoint(M, M))), (M, M)),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                self.assertEqual(call(), expected)
        # A child placed far to the left stays at the far left as the view
        # scrolls back; its contents position is cut, not wrapped.
        kid.move(m, m)
        v.setContentsPos(0, 0)
        settle()
        kid.move(-far, -far)
        v.setContentsPos(M, M)
        settle()
        self.assertEqual((kid.x(), kid.y()), (-far, -far))
        # The size wanted for contents this large is the largest Qt 3 asked for.
        v.setVScrollBarMode(QScrollView.AlwaysOn)
        v.setHScrollBarMode(QScrollView.AlwaysOn)
        h = v.fontMetrics().height()
        s = v.sizeHint()
        self.assertEqual((s.width(), s.height()), (36 * h, 24 * h))
        pm = QPixmap(8, 8)
        p = QPainter(pm)
        v.drawContentsOffset(p, m, m, 0, 0, 1, 1)
        p.end()
        self.assertEqual(V.offsets[-1], (0, 0, 1, 1))

    def test_the_viewport_wrapper_dies_with_the_view(self):
        v = QScrollView()
        vp = v.viewport()
        del v
        self.assertEqual(error(lambda: vp.width())[0], "RuntimeError")

    def test_protected_methods_need_a_view_python_made(self):
        # A plain widget handed to QScrollView's protected method: refused.
        w = QWidget()
        p = QPixmap(10, 10)
        painter = QPainter(p)
        self.assertEqual(error(lambda: QScrollView.drawContents(w, painter, 0, 0, 1, 1))[0], "TypeError")
        v = QScrollView()
        self.assertIsNone(error(lambda: QScrollView.drawContents(v, painter, 0, 0, 1, 1)))
        painter.end()


def main(argv):
    qthost_test.run(argv)
