"""QWidget's public methods against what Qt shows, the Qt 3 overloads that
reach Python overrides, and ownership of child widgets, run inside qthost."""
import gc
import os
import sys
import unittest

import qthost_test
from qthost_test import DELETED, error, stderr
import qtgui
import userinput
from qtgui import settle
from qt import *

app = QApplication(["qt_widget"])


class PublicMethods(unittest.TestCase):
    def test_geometry_at_the_32_bit_limits(self):
        # A rectangle's far corner must fit in an int, for any size the
        # widget may take later: sizes are bounded as Qt 3 bounded them
        # (32767), and positions to within Qt 6's widest widget of the
        # 32-bit limits.
        top = QWidget()
        w = QWidget(top)
        far = 2**31 - 1 - 16777215
        for args, expected in [((-2**31, 2**31 - 1, 0, 2**31 - 1), (-far, far, 0, 32767)),
                               ((2**31 - 1, -2**31, 10, -5), (far, -far, 10, 0))]:
            with self.subTest(args=args):
                w.setGeometry(*args)
                self.assertEqual((w.x(), w.y(), w.width(), w.height()), expected)

    def test_sizes_are_cut_to_qt3_limits_and_windows_further(self):
        # Qt 3 kept widgets within 32767 x 32767; a window is cut to 8192 x
        # 8192, as Qt 6 keeps (and fills) a backing store of its whole size.
        M = 2**31 - 1

        class Huge(QWidget):
            def sizeHint(self):
                return QSize(M, M)

        def sizes(w):
            return w.width(), w.height()
        cases = [
            # (name, make the widget and act, what to read, expected)
            ("default maximum", lambda top, w: None, lambda top, w: (w.maximumWidth(), w.maximumHeight(),
                                                                    w.maximumSize().width()), (32767, 32767, 32767)),
            ("child resized", lambda top, w: w.resize(M, M), lambda top, w: sizes(w), (32767, 32767)),
            ("child geometry", lambda top, w: w.setGeometry(0, 0, 40000, -5), lambda top, w: sizes(w), (32767, 0)),
            ("in range", lambda top, w: w.resize(32767, 300), lambda top, w: sizes(w), (32767, 300)),
            ("maximum", lambda top, w: (w.setMaximumWidth(M), w.setMaximumHeight(100)),
             lambda top, w: (w.maximumWidth(), w.maximumHeight()), (32767, 100)),
            ("minimum", lambda top, w: (w.setMinimumWidth(M), w.setMinimumHeight(-3)),
             lambda top, w: (w.minimumWidth(), w.minimumHeight(), w.width()), (32767, 0, 32767)),
            ("fixed", lambda top, w: w.setFixedWidth(M), lambda top, w: (w.minimumWidth(), w.maximumWidth()),
             (32767, 32767)),
            ("window resized", lambda top, w: top.resize(M, M), lambda top, w: sizes(top), (8192, 8192)),
            ("window geometry", lambda top, w: top.setGeometry(0, 0, 9000, 200), lambda top, w: sizes(top),
             (8192, 200)),
            ("window as big as a child", lambda top, w: top.resize(QSize(8192, 8192)), lambda top, w: sizes(top),
             (8192, 8192)),
        ]
        for name, act, read, expected in cases:
            with self.subTest(name):
                top = QWidget()
                QLineEdit(top)
                w = QWidget(top)
                qtgui.shown(top, 200, 100)
                act(top, w)
                qthost_test.wait_until(lambda: app.processEvents() or read(top, w) == expected, 2)
                self.assertEqual(read(top, w), expected)
        # Whatever makes a window larger (a layout's minimum, a size hint)
        # is cut before the window is painted.
        top = QWidget()
        box = QVBoxLayout(top)
        kid = QWidget(top)
        box.addWidget(kid)
        kid.setMinimumWidth(M)
        kid.setMinimumHeight(20000)
        top.show()
        settle()
        self.assertEqual(sizes(top), (8192, 8192))
        big = Huge()
        big.show()
        big.adjustSize()
        big.repaint()
        settle()
        self.assertTrue(0 < big.width() <= 8192 and 0 < big.height() <= 8192, sizes(big))

    def test_state_after_each_call(self):
        top = QWidget(None, "top")
        child = QWidget(top, "child")
        cases = [
            # (call, what to read, expected)
            (lambda: top.setGeometry(10, 20, 110, 60), lambda: (top.x(), top.y(), top.width(), top.height()), (10, 20, 110, 60)),
            (lambda: top.move(30, 40), lambda: (top.pos().x(), top.pos().y()), (30, 40)),
            (lambda: top.resize(120, 70), lambda: (top.size().width(), top.size().height()), (120, 70)),
            (lambda: top.resize(QSize(130, 80)), lambda: top.rect().rect(), (0, 0, 130, 80)),
            (lambda: child.setGeometry(5, 6, 20, 10), lambda: child.geometry().rect(), (5, 6, 20, 10)),
            (lambda: child.setMinimumWidth(15), lambda: (child.minimumWidth(), child.minimumSize().width()), (15, 15)),
            (lambda: child.setMinimumHeight(7), lambda: child.minimumHeight(), 7),
            (lambda: child.setMaximumWidth(300), lambda: (child.maximumWidth(), child.maximumSize().width()), (300, 300)),
            (lambda: child.setMaximumHeight(200), lambda: child.maximumHeight(), 200),
            (lambda: child.setFixedWidth(50), lambda: (child.minimumWidth(), child.maximumWidth(), child.width()), (50, 50, 50)),
            (lambda: child.setFixedHeight(25), lambda: (child.minimumHeight(), child.maximumHeight(), child.height()), (25, 25, 25)),
            (lambda: top.setCaption("A window"), lambda: str(top.caption()), "A window"),
            (lambda: top.setCaption(QString("Another")), lambda: str(top.caption()), "Another"),
            (lambda: top.show(), lambda: (top.isVisible(), top.isHidden(), child.isVisible()), (True, False, True)),
            (lambda: child.hide(), lambda: (child.isVisible(), child.isHidden()), (False, True)),
            (lambda: child.show(), lambda: child.isVisible(), True),
            (lambda: top.setDisabled(1), lambda: (top.isEnabled(), child.isEnabled()), (False, False)),
            (lambda: top.setEnabled(7), lambda: (top.isEnabled(), child.isEnabled()), (True, True)),
            (lambda: top.setUpdatesEnabled(0), lambda: top.isUpdatesEnabled(), False),
            (lambda: top.setUpdatesEnabled(1), lambda: top.isUpdatesEnabled(), True),
            (lambda: None, lambda: (top.isTopLevel(), child.isTopLevel()), (True, False)),
            (lambda: None, lambda: (top.topLevelWidget() is top, child.topLevelWidget() is top), (True, True)),
            (lambda: top.showMinimized(), lambda: top.isMinimized(), True),
            (lambda: top.showNormal(), lambda: (top.isMinimized(), top.isMaximized()), (False, False)),
            (lambda: top.hide(), lambda: (top.isVisible(), child.isVisible()), (False, False)),
        ]
        for i, (call, read, expected) in enumerate(cases):
            with self.subTest(i=i):
                call()
                qthost_test.wait_until(lambda: app.processEvents() or read() == expected, 2)
                self.assertEqual(read(), expected)

    def test_geometry_is_the_widget_own_rectangle(self):
        top = QWidget()
        child = QWidget(top)
        g = child.geometry()
        child.move(5, 5)
        self.assertEqual((g.x(), g.y()), (5, 5))
        r = child.rect()          # a copy: it keeps the old size
        child.resize(33, 44)
        self.assertEqual((g.width(), g.height(), r.width() == 33), (33, 44, False))

    def test_writes_through_the_geometry_keep_qt_limits(self):
        # Qt reads the widget's rectangle with its own int arithmetic: sizes
        # stay within its widget limit and positions within what keeps the far
        # corner an int, whether written through the view or by move().
        big, lim = 2**31 - 1, 2**24 - 1
        far = big - lim
        cases = [
            ("far right", lambda g, w: g.setRight(big), lambda g: (g.left(), g.width()), (-5, lim)),
            ("left past right", lambda g, w: g.setLeft(big), lambda g: (g.left(), g.width()), (far, 0)),
            ("far up", lambda g, w: g.setTop(-2**31), lambda g: (g.top(), g.height()), (-far, lim)),
            ("width", lambda g, w: g.setWidth(-7), lambda g: (g.left(), g.width()), (-5, 0)),
            ("moved past the edge", lambda g, w: g.moveBy(big, 0), lambda g: (g.left(), g.width()), (far, 0)),
            ("in range", lambda g, w: g.setRight(50), lambda g: (g.left(), g.width()), (-5, 56)),
            ("move to the limit", lambda g, w: w.move(big, -2**31), lambda g: (g.left(), g.top(), g.width()),
             (far, -far, 10)),
            ("then the widest", lambda g, w: (w.move(big, 0), w.resize(big, 5)), lambda g: (g.right(), g.width()),
             (far + 32767 - 1, 32767)),
        ]
        for name, write, read, expected in cases:
            with self.subTest(name):
                top = QWidget()
                child = QWidget(top)
                g = child.geometry()
                g.setLeft(-5), g.setTop(-5), g.setRight(4), g.setBottom(4)
                write(g, child)
                self.assertEqual(read(g), expected)
                self.assertEqual((child.width(), child.height()), (g.width(), g.height()))
        free = QRect(0, 0, 10, 10)
        free.setRight(big)
        self.assertEqual(free.right(), big)  # a rectangle of its own is written as it is

    def test_mapping_through_the_window(self):
        top = QWidget()
        top.setGeometry(100, 80, 200, 150)
        child = QWidget(top)
        child.move(10, 20)
        top.show()
        settle()
        at = child.mapToGlobal(QPoint(3, 4))
        origin = top.mapToGlobal(QPoint(0, 0))
        self.assertEqual((at.x() - origin.x(), at.y() - origin.y()), (13, 24))
        back = child.mapFromGlobal(at)
        self.assertEqual((back.x(), back.y()), (3, 4))
        top.hide()

    def test_size_hints_of_a_plain_widget(self):
        w = QWidget()
        self.assertEqual((w.sizeHint().width(), w.sizeHint().height()), (-1, -1))
        self.assertEqual((w.minimumSizeHint().width(), w.minimumSizeHint().height()), (-1, -1))

    def test_requests_that_only_ask_qt(self):
        top = QWidget()
        other = QWidget(top)
        top.resize(50, 50)
        top.show()
        settle()
        for call in (lambda: top.update(), lambda: top.update(1, 2, 3, 4), lambda: top.update(QRect(0, 0, 5, 5)),
                     lambda: top.repaint(), lambda: top.repaint(0), lambda: top.repaint(0, 0, 10, 10),
                     lambda: top.repaint(0, 0, 10, 10, 0), lambda: top.repaint(QRect(1, 1, 4, 4)),
                     lambda: top.raiseW(), lambda: top.lowerW(), lambda: top.scroll(1, 1), lambda: top.polish(),
                     lambda: top.adjustSize(), lambda: top.setAcceptDrops(1), lambda: top.setMouseTracking(1),
                     lambda: top.setFocusPolicy(QWidget.StrongFocus), lambda: top.setBackgroundMode(0),
                     lambda: top.setBackgroundMode(0, 0), lambda: QWidget.setTabOrder(top, other),
                     lambda: top.drawText(2, 10, "x"), lambda: top.drawText(QPoint(2, 10), QString("y")),
                     lambda: top.setActiveWindow(), lambda: top.clearFocus(), lambda: top.setName("named")):
            with self.subTest(call=call):
                self.assertIsNone(call())
        settle()
        top.hide()

    def test_focus_policy_values(self):
        self.assertEqual((QWidget.NoFocus, QWidget.TabFocus, QWidget.ClickFocus, QWidget.StrongFocus, QWidget.WheelFocus),
                         (0, 1, 2, 3, 7))

    def test_arguments_that_fit_no_overload(self):
        w = QWidget()
        for call, name in ((lambda: w.resize("a"), "resize"), (lambda: w.repaint(1, 2), "repaint"),
                           (lambda: w.move(1), "move")):
            with self.subTest(name=name):
                kind, text = error(call)
                self.assertEqual(kind, "TypeError")
                self.assertIn("QWidget." + name, text)
        self.assertEqual(error(lambda: w.mapToGlobal(None)), ("RuntimeError", "Cannot pass None as argument 0 in this call"))

    def test_win_id(self):
        w = QWidget()
        w.show()
        settle()
        handle = w.winId()
        self.assertEqual(type(handle).__name__, "voidptr")
        self.assertNotEqual(int(handle), 0)
        w.hide()


def rgb(c):
    return (c.red(), c.green(), c.blue())


class OwnObjects(unittest.TestCase):
    def test_setters_read_back(self):
        w = QWidget()
        pm = QPixmap(16, 8)
        cases = [
            # (call, what to read, expected)
            (lambda: w.setFont(QFont("Sans", 17)), lambda: w.font().pointSize(), 17),
            (lambda: w.setPaletteForegroundColor(QColor(10, 20, 30)), lambda: rgb(w.paletteForegroundColor()), (10, 20, 30)),
            (lambda: w.setIcon(pm), lambda: (w.icon().width(), w.icon().height()), (16, 8)),
            (lambda: w.setIcon(QPixmap()), lambda: w.icon(), None),
            (lambda: w.setCursor(w.cursor()), lambda: type(w.cursor()).__name__, "QCursor"),
            (lambda: w.setPalette(w.palette()), lambda: rgb(w.paletteForegroundColor()), (10, 20, 30)),
            (lambda: w.setPaletteBackgroundColor(QColor(1, 2, 3)), lambda: rgb(w.paletteForegroundColor()), (10, 20, 30)),
            (lambda: None, lambda: [type(r).__name__ for r in (w.colorGroup(), w.fontInfo(), w.fontMetrics())],
             ["QColorGroup", "QFontInfo", "QFontMetrics"]),
            (lambda: None, lambda: w.layout(), None),
        ]
        for i, (call, read, expected) in enumerate(cases):
            with self.subTest(i=i):
                self.assertIsNone(call())
                self.assertEqual(read(), expected)

    def test_results_outlive_changes_and_the_widget(self):
        w = QWidget()
        w.setFont(QFont("Sans", 17))
        w.setIcon(QPixmap(16, 8))
        w.setPaletteForegroundColor(QColor(10, 20, 30))
        font, icon, colour, palette = w.font(), w.icon(), w.paletteForegroundColor(), w.palette()
        group, cursor = w.colorGroup(), w.cursor()
        w.setFont(QFont("Sans", 9))
        w.setIcon(QPixmap())
        w.setPaletteForegroundColor(QColor(0, 0, 0))
        del w
        gc.collect()
        self.assertEqual((font.pointSize(), icon.width(), rgb(colour)), (17, 16, (10, 20, 30)))
        other = QWidget()
        other.setPalette(palette)
        other.setCursor(cursor)
        self.assertEqual(rgb(other.paletteForegroundColor()), (10, 20, 30))
        self.assertEqual(type(group).__name__, "QColorGroup")

    def test_geometry_wrapper_dies_with_its_widget(self):
        top = QWidget()
        g = QWidget(top).geometry()
        self.assertEqual(g.width(), 100)
        del top
        gc.collect()
        self.assertEqual(error(lambda: g.width()), DELETED)


class Qt3Overloads(unittest.TestCase):
    def test_forwarding_overloads_reach_the_override(self):
        class W(QWidget):
            def __init__(self):
                QWidget.__init__(self)
                self.calls = []
            def close(self, alsoDelete):
                self.calls.append(("close", alsoDelete))
                return QWidget.close(self, alsoDelete)
            def resize(self, w, h):
                self.calls.append(("resize", w, h))
                QWidget.resize(self, w, h)
        w = W()
        QWidget.resize(w, 10, 20)
        QWidget.close(w, 0)
        self.assertEqual(w.calls, [])
        QWidget.resize(w, QSize(30, 40))
        self.assertIs(QWidget.close(w), True)
        self.assertEqual(w.calls, [("resize", 30, 40), ("close", 0)])
        self.assertEqual((w.width(), w.height()), (30, 40))


class Overrides(unittest.TestCase):
    def test_palette_colours_go_through_set_palette(self):
        class W(QWidget):
            def __init__(self, veto):
                QWidget.__init__(self)
                self.veto, self.calls = veto, []
            def setPalette(self, p):
                self.calls.append(type(p).__name__)
                if not self.veto:
                    QWidget.setPalette(self, p)
            def setPaletteBackgroundColor(self, c):
                self.calls.append("setPaletteBackgroundColor")
                QWidget.setPaletteBackgroundColor(self, c)
        for veto, colour in ((False, (10, 20, 30)), (True, None)):
            with self.subTest(veto=veto):
                w = W(veto)
                before = rgb(w.paletteForegroundColor())
                w.setPaletteForegroundColor(QColor(10, 20, 30))
                self.assertEqual(rgb(w.paletteForegroundColor()), colour or before)
                w.setPaletteBackgroundColor(QColor(1, 2, 3))
                QWidget.setPaletteBackgroundColor(w, QColor(1, 2, 3))   # Qt's, which still asks setPalette
                QWidget.setPalette(w, w.palette())                      # not back to the override
                self.assertEqual(w.calls, ["QPalette", "setPaletteBackgroundColor", "QPalette", "QPalette"])

    def test_size_hint_asked_by_adjust_size(self):
        def raises(self):
            raise ValueError("no hint")
        cases = [
            # (sizeHint, size after adjustSize or None for Qt's own, printed)
            (lambda self: QSize(40, 20), (40, 20), ""),
            (lambda self: (40, 20), None, "TypeError: Invalid result type from QWidget.sizeHint()"),
            (lambda self: None, None, ""),
            (raises, None, "ValueError: no hint"),
        ]
        for hint, size, printed in cases:
            with self.subTest(printed=printed, size=size):
                plain = QWidget()
                plain.adjustSize()
                W = type("W", (QWidget,), {"sizeHint": hint})
                w = W()
                with stderr() as err:
                    w.adjustSize()
                got = (w.width(), w.height())
                self.assertEqual(got, size or (plain.width(), plain.height()))
                if printed:
                    self.assertIn(printed, err.getvalue())
                else:
                    self.assertEqual(err.getvalue(), "")
                # through the class: Qt's value, not the override's
                self.assertEqual((QWidget.sizeHint(w).width(), QWidget.sizeHint(w).height()), (-1, -1))

    def test_qt3_functions_reached_from_qt(self):
        class W(QWidget):
            def __init__(self, *a):
                QWidget.__init__(self, *a)
                self.calls = []
            def show(self):
                self.calls.append("show")
                QWidget.show(self)
            def hide(self):
                self.calls.append("hide")
                QWidget.hide(self)
            def polish(self):
                self.calls.append("polish")
                QWidget.polish(self)
        top = QWidget()
        child = W(top)
        top.show()
        settle()
        self.assertEqual(("show" in child.calls, "polish" in child.calls, child.isVisible()), (True, True, True))
        QWidget.hide(child)              # through the class: not back to the override
        self.assertEqual((child.calls.count("hide"), child.isVisible()), (0, False))
        top.hide()

    def test_events_of_a_shown_widget(self):
        class W(QWidget):
            def __init__(self):
                QWidget.__init__(self)
                self.seen = []
            def showEvent(self, e): self.seen.append(type(e).__name__)
            def resizeEvent(self, e): self.seen.append((type(e).__name__, e.size().width()))
            def moveEvent(self, e): self.seen.append(type(e).__name__)
            def hideEvent(self, e): self.seen.append(type(e).__name__)
            # not routed: Qt's own implementation always runs
            def event(self, e): self.seen.append("event")
            def focusInEvent(self, e): self.seen.append("focusInEvent")
            def timerEvent(self, e): self.seen.append("timerEvent")
        w = W()
        w.setGeometry(20, 20, 64, 32)
        w.show()
        qthost_test.wait_until(lambda: app.processEvents() or "QShowEvent" in w.seen, 5)
        w.hide()
        settle()
        self.assertIn("QShowEvent", w.seen)
        self.assertIn(("QResizeEvent", 64), w.seen)
        self.assertIn("QHideEvent", w.seen)
        self.assertNotIn("event", w.seen)


class ProtectedMethods(unittest.TestCase):
    EVENT_METHODS = ("customEvent", "mousePressEvent", "mouseReleaseEvent", "mouseDoubleClickEvent",
                     "mouseMoveEvent", "keyPressEvent", "keyReleaseEvent", "enterEvent", "leaveEvent",
                     "paintEvent", "moveEvent", "resizeEvent", "closeEvent", "contextMenuEvent",
                     "dragEnterEvent", "dragMoveEvent", "dragLeaveEvent", "dropEvent", "showEvent", "hideEvent")

    def test_none_is_refused_instead_of_a_null_event(self):
        w = QWidget()
        for name in self.EVENT_METHODS:
            with self.subTest(name=name):
                self.assertEqual(error(lambda: getattr(w, name)(None)),
                                 ("RuntimeError", "Cannot pass None as argument 0 in this call"))

    def test_qt_implementation_without_the_override(self):
        class W(QWidget):
            def __init__(self):
                QWidget.__init__(self)
                self.calls = []
            def closeEvent(self, e):
                self.calls.append("closeEvent")
            def mousePressEvent(self, e):
                self.calls.append("mousePressEvent")
                QWidget.mousePressEvent(self, e)
            def mouseDoubleClickEvent(self, e):
                self.calls.append("mouseDoubleClickEvent")
                QWidget.mouseDoubleClickEvent(self, e)
        w = W()
        e = QCloseEvent()
        e.ignore()
        QWidget.closeEvent(w, e)        # Qt's handler accepts the close
        self.assertEqual((e.isAccepted(), w.calls), (True, []))
        press = QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1), Qt.LeftButton, 0)
        w.mousePressEvent(press)        # the override, which calls Qt's once
        self.assertEqual(w.calls, ["mousePressEvent"])
        w.calls.clear()
        # Qt's double-click handler treats the second click as a press, virtually
        QWidget.mouseDoubleClickEvent(w, QMouseEvent(QEvent.MouseButtonDblClick, QPoint(1, 1), Qt.LeftButton, 0))
        self.assertEqual(w.calls, ["mousePressEvent"])
        for call in (lambda: w.paintEvent(QPaintEvent(QRect(0, 0, 5, 5))), lambda: w.windowActivationChange(0),
                     lambda: w.keyReleaseEvent(QKeyEvent(QEvent.KeyRelease, Qt.Key_A, 97, 0)),
                     lambda: w.enterEvent(QEvent(QEvent.Enter)), lambda: w.clearWState(0xff), lambda: w.destroy()):
            with self.subTest(call=call):
                self.assertIsNone(call())
        self.assertIs(w.focusNextPrevChild(1), False)  # a lone window has nothing to move to

    def test_a_shown_window_whose_window_is_destroyed(self):
        w = QWidget()
        w.resize(50, 50)
        w.show()
        settle()
        w.destroy()                     # the window system's window goes: no longer shown
        self.assertFalse(w.isVisible())
        app.closeAllWindows()           # walks the shown windows
        w.show()                        # and it can be shown again, with a new window
        settle()
        self.assertTrue(w.isVisible())
        w.hide()

    def test_deleted_widget(self):
        top = QWidget()
        child = QWidget(top)
        del top
        gc.collect()
        self.assertEqual(error(lambda: child.paintEvent(QPaintEvent(QRect(0, 0, 1, 1)))), DELETED)


class FocusReason(unittest.TestCase):
    def test_event_filter_sees_the_reason_of_the_change(self):
        class Reasons(QObject):
            def eventFilter(self, o, e):
                if e.type() == QEvent.FocusIn:
                    self.seen.append(QFocusEvent.reason())
                return False
        top = QWidget()
        top.resize(120, 40)
        first, second = QWidget(top), QWidget(top)
        for w, x in ((first, 5), (second, 60)):
            w.setGeometry(x, 5, 40, 20)
            w.setFocusPolicy(QWidget.StrongFocus)
        reasons = Reasons()
        reasons.seen = []
        second.installEventFilter(reasons)
        top.show()
        top.setActiveWindow()
        qthost_test.wait_until(lambda: app.processEvents() or top.isActiveWindow(), 5)
        first.setFocus()
        settle()
        QFocusEvent.setReason(QFocusEvent.Popup)  # what the application set earlier
        QApplication.sendEvent(first, QKeyEvent(QEvent.KeyPress, Qt.Key_Tab, 9, 0))
        qthost_test.wait_until(lambda: app.processEvents() or reasons.seen, 3)
        self.assertEqual(reasons.seen, [QFocusEvent.Tab])
        QFocusEvent.resetReason()
        top.hide()


class Polish(unittest.TestCase):
    """A Python polish() runs once, after the constructor and before the
    widget's first show: a main window, the widgets inside it (a text edit
    beside a line edit, a tool bar's button, a label added once it shows), its
    menu opened with keys and a dialog run with exec_loop."""

    def test_polish_runs_once_before_the_first_show(self):
        seen = {}

        def polished(base, point=0):
            class Polished(base):
                def __init__(self, tag, *args):
                    base.__init__(self, *args)
                    self.tag = tag  # set last: polish must find it

                def polish(self):
                    tag = getattr(self, "tag", "not constructed yet")
                    seen.setdefault(tag, []).append(self.isVisible())
                    base.polish(self)
                    if point:  # what a Qt 3 program sets there
                        f = self.font()
                        f.setPointSize(point)
                        self.setFont(f)
            return Polished

        window = polished(QMainWindow)("window")
        window.setCaption("polish")
        menu = polished(QPopupMenu)("menu", window)
        menu.insertItem("&Open")
        window.menuBar().insertItem("&File", menu)
        tools = QToolBar(window)
        polished(QToolButton)("tool button", tools)
        central = QWidget(window)
        box = QHBoxLayout(central)
        box.addWidget(polished(QTextEdit)("text edit", central))
        line = polished(QLineEdit, 21)("line edit", central)
        box.addWidget(line)
        window.setCentralWidget(central)
        window.resize(400, 200)
        window.show()
        qthost_test.wait_until(lambda: app.processEvents() or window.isVisible(), 5)
        userinput.activate(window)
        late = polished(QLabel)("late label", central)
        late.show()
        userinput.keys("alt+f")
        qthost_test.wait_until(lambda: app.processEvents() or menu.isVisible(), 5)
        self.assertTrue(menu.isVisible())
        userinput.keys("Escape")
        dialog = polished(QDialog)("dialog", window)
        qtgui.run_modal(dialog, lambda: userinput.keys("Escape"))
        for w in (window, dialog):
            w.hide()
            w.show()
            settle()
        dialog.hide()
        window.hide()
        tags = ["window", "menu", "tool button", "text edit", "line edit", "late label", "dialog"]
        self.assertEqual(seen, {tag: [False] for tag in tags})
        self.assertEqual(line.fontInfo().pointSize(), 21)


class Ownership(unittest.TestCase):
    def test_last_reference_deletes_a_window(self):
        class W(QWidget):
            pass
        for cls in (QWidget, W):
            with self.subTest(cls=cls.__name__):
                before = len(QApplication.topLevelWidgets())
                top = cls()
                child = QWidget(top)
                self.assertEqual(len(QApplication.topLevelWidgets()), before + 1)
                del top
                gc.collect()
                self.assertEqual(len(QApplication.topLevelWidgets()), before)
                self.assertEqual(error(lambda: child.width()), DELETED)

    def test_parent_deletes_its_children(self):
        top = QWidget()
        child = QWidget(top)
        grandchild = QWidget(child)
        del top
        gc.collect()
        for w in (child, grandchild):
            self.assertEqual(error(lambda: w.width()), DELETED)
            self.assertEqual(error(lambda: w.show()), DELETED)


class WithoutWindowManager(unittest.TestCase):
    def test_polish_without_a_window_manager(self):
        r = qthost_test.run_without_window_manager(os.path.dirname(os.path.abspath(__file__)), ["Polish"])
        self.assertEqual(r.returncode, 0, r.stderr)


def main(argv):
    qthost_test.run(argv)
