"""Event classes made from Python: initial state, Qt 3 values through Qt 6
events, custom event data and its references, refused types."""
import sys
import unittest

import qthost_test
from qt import *


class Construction(unittest.TestCase):
    def test_types_and_initial_state(self):
        cases = [
            ("QEvent(Enter)", lambda: QEvent(QEvent.Enter), QEvent, 10),
            ("QEvent(ChildInserted)", lambda: QEvent(70), QEvent, 70),
            ("QEvent(ShowMinimized), which Qt 6 lacks", lambda: QEvent(22), QEvent, 22),
            ("QEvent(ParentPaletteChange), Qt 6's PaletteChange", lambda: QEvent(37), QEvent, 37),
            ("QEvent(PaletteChange)", lambda: QEvent(39), QEvent, 39),
            ("QEvent(ParentFontChange)", lambda: QEvent(35), QEvent, 35),
            ("QEvent(999)", lambda: QEvent(999), QEvent, 999),
            ("QTimerEvent", lambda: QTimerEvent(7), QTimerEvent, 1),
            ("QShowEvent", lambda: QShowEvent(), QShowEvent, 17),
            ("QHideEvent", lambda: QHideEvent(), QHideEvent, 18),
            ("QDragLeaveEvent", lambda: QDragLeaveEvent(), QDragLeaveEvent, 62),
            ("QCloseEvent", lambda: QCloseEvent(), QCloseEvent, 19),
            ("QResizeEvent", lambda: QResizeEvent(QSize(1, 2), QSize(3, 4)), QResizeEvent, 14),
            ("QMoveEvent", lambda: QMoveEvent(QPoint(1, 2), QPoint(3, 4)), QMoveEvent, 13),
            ("QPaintEvent", lambda: QPaintEvent(QRect(0, 0, 10, 10)), QPaintEvent, 12),
            ("QFocusEvent", lambda: QFocusEvent(QEvent.FocusOut), QFocusEvent, 9),
            ("QKeyEvent", lambda: QKeyEvent(QEvent.KeyPress, 65, 97, 0), QKeyEvent, 6),
            ("QMouseEvent", lambda: QMouseEvent(QEvent.MouseMove, QPoint(1, 2), 0, 0), QMouseEvent, 5),
            ("QContextMenuEvent", lambda: QContextMenuEvent(0, QPoint(1, 2), 0), QContextMenuEvent, 82),
            ("QCustomEvent", lambda: QCustomEvent(1005), QCustomEvent, 1005),
        ]
        for name, make, cls, type_ in cases:
            with self.subTest(name):
                e = make()
                self.assertIsInstance(e, cls)
                self.assertEqual(e.type(), type_)
                self.assertFalse(e.spontaneous())
                copy = cls(e)
                self.assertEqual(copy.type(), type_)
                self.assertIsNot(copy, e)

    def test_enumerations(self):
        cases = [(QEvent, "None", 0), (QEvent, "ChildInserted", 70), (QEvent, "LayoutHint", 72),
                 (QEvent, "AccelOverride", 51), (QEvent, "MaxUser", 65535), (QFocusEvent, "Shortcut", 5),
                 (QFocusEvent, "Other", 6), (QContextMenuEvent, "Keyboard", 1),
                 (QMouseEvent, "MouseMove", 5)]
        for cls, name, value in cases:
            with self.subTest(f"{cls.__name__}.{name}"):
                self.assertEqual(getattr(cls, name), value)

    def test_refused_types(self):
        for name, make in [("negative", lambda: QEvent(-1)), ("past MaxUser", lambda: QEvent(70000)),
                           ("custom past MaxUser", lambda: QCustomEvent(65536)),
                           ("mouse event of a type Qt 6 lacks", lambda: QMouseEvent(22, QPoint(0, 0), 0, 0))]:
            with self.subTest(name):
                self.assertRaises(ValueError, make)
        self.assertRaises(TypeError, QEvent)
        with self.assertRaises(TypeError) as cm:
            QResizeEvent(QSize(1, 1), QPoint(1, 1))
        self.assertEqual(str(cm.exception), "Argument 2 of QResizeEvent() has an invalid type")

    def test_drop_events_need_the_application(self):
        # Without an application Qt 6 cannot make a drop event; the native
        # test makes them with one.
        for make in (lambda: QDropEvent(QPoint(1, 2)), lambda: QDragMoveEvent(QPoint(1, 2)),
                     lambda: QDragEnterEvent(QPoint(1, 2))):
            self.assertRaises(RuntimeError, make)

    def test_accept_flags(self):
        c = QCloseEvent()
        self.assertFalse(c.isAccepted())
        c.accept()
        self.assertTrue(c.isAccepted())
        c.ignore()
        self.assertFalse(c.isAccepted())
        m = QContextMenuEvent(QContextMenuEvent.Keyboard, QPoint(1, 2), QPoint(3, 4), 0)
        self.assertEqual((m.isAccepted(), m.isConsumed(), m.reason()), (True, True, 1))
        m.ignore()
        self.assertEqual((m.isAccepted(), m.isConsumed()), (False, False))
        m.consume()
        self.assertEqual((m.isAccepted(), m.isConsumed()), (False, True))
        m.accept()
        self.assertEqual((m.isAccepted(), m.isConsumed()), (True, True))

    def test_members(self):
        p = QPaintEvent(QRect(1, 2, 10, 20))
        r = p.rect()
        self.assertEqual((r.x(), r.y(), r.width(), r.height(), p.erased()), (1, 2, 10, 20, True))
        self.assertFalse(QPaintEvent(QRect(0, 0, 1, 1), False).erased())
        self.assertFalse(QPaintEvent(QPaintEvent(QRect(0, 0, 1, 1), 0)).erased())
        s = QResizeEvent(QSize(1, 2), QSize(3, 4))
        self.assertEqual((s.size().width(), s.size().height(), s.oldSize().width()), (1, 2, 3))
        m = QMoveEvent(QPoint(5, 6), QPoint(7, 8))
        self.assertEqual((m.pos().x(), m.pos().y(), m.oldPos().y()), (5, 6, 8))
        self.assertEqual(QTimerEvent(42).timerId(), 42)
        f = QFocusEvent(QEvent.FocusIn)
        self.assertEqual((f.gotFocus(), f.lostFocus()), (True, False))
        c = QContextMenuEvent(0, QPoint(1, 2), QPoint(30, 40), Qt.ShiftButton)
        self.assertEqual((c.x(), c.y(), c.globalX(), c.globalY(), c.state()), (1, 2, 30, 40, 0x100))
        self.assertEqual((c.pos().x(), c.globalPos().y()), (1, 40))


class Input(unittest.TestCase):
    def test_key_events(self):
        # (type, key, ascii, state) -> (key, ascii, state, stateAfter)
        cases = [
            ("letter", (QEvent.KeyPress, 65, 97, 0), (65, 97, 0, 0)),
            ("ctrl-a", (QEvent.KeyPress, 0x41, 1, Qt.ControlButton), (0x41, 1, 0x200, 0x200)),
            ("shift press", (QEvent.KeyPress, 0x1020, 0, 0), (0x1020, 0, 0, 0x100)),
            ("shift release", (QEvent.KeyRelease, 0x1020, 0, Qt.ShiftButton), (0x1020, 0, 0x100, 0)),
            ("F1 with a mouse button down", (QEvent.KeyPress, 0x1030, 0, Qt.LeftButton), (0x1030, 0, 1, 1)),
            ("keypad", (QEvent.KeyPress, 0x35, 0x35, Qt.Keypad), (0x35, 0x35, 0x4000, 0x4000)),
            ("left arrow", (QEvent.KeyPress, 0x1012, 0, 0), (0x1012, 0, 0, 0)),
            ("unknown", (QEvent.KeyPress, 0xffff, 0, 0), (0xffff, 0, 0, 0)),
        ]
        for name, args, expected in cases:
            with self.subTest(name):
                e = QKeyEvent(*args)
                self.assertEqual((e.key(), e.ascii(), e.state(), e.stateAfter()), expected)
        e = QKeyEvent(QEvent.KeyPress, 65, 97, 0)
        self.assertEqual((str(e.text()), e.text().isNull(), e.isAutoRepeat(), e.count(), e.isAccepted()),
                         ("", True, False, 1, True))
        e = QKeyEvent(QEvent.KeyRelease, 66, 98, 0, "b", 1, 3)
        self.assertEqual((str(e.text()), e.isAutoRepeat(), e.count(), e.type()), ("b", True, 3, 7))
        e.ignore()
        self.assertFalse(QKeyEvent(e).isAccepted())
        self.assertEqual(QKeyEvent(e).ascii(), 98)

    def test_mouse_events(self):
        # (type, button, state) -> (button, state, stateAfter)
        cases = [
            ("press left with shift", (QEvent.MouseButtonPress, 1, 0x100), (1, 0x100, 0x101)),
            ("release left", (QEvent.MouseButtonRelease, 1, 1), (1, 1, 0)),
            ("move with two buttons and ctrl", (QEvent.MouseMove, 0, 0x203), (0, 0x203, 0x203)),
            ("double click right", (QEvent.MouseButtonDblClick, 2, 0), (2, 0, 2)),
            ("press mid with alt", (QEvent.MouseButtonPress, 4, 0x400), (4, 0x400, 0x404)),
        ]
        for name, (type_, button, state), expected in cases:
            with self.subTest(name):
                e = QMouseEvent(type_, QPoint(3, 4), QPoint(30, 40), button, state)
                self.assertEqual((e.button(), e.state(), e.stateAfter()), expected)
                self.assertEqual((e.x(), e.y(), e.globalX(), e.globalY()), (3, 4, 30, 40))
                self.assertEqual((e.pos().x(), e.globalPos().y()), (3, 40))
        e = QMouseEvent(QEvent.MouseButtonPress, QPoint(3, 4), 1, 0)
        self.assertEqual((e.x(), e.button(), e.isAccepted()), (3, 1, True))


class Focus(unittest.TestCase):
    def test_process_wide_reason(self):
        QFocusEvent.setReason(QFocusEvent.Tab)
        self.assertEqual(QFocusEvent.reason(), 1)
        QFocusEvent.setReason(QFocusEvent.Popup)
        self.assertEqual(QFocusEvent.reason(), 4)
        QFocusEvent.resetReason()
        self.assertEqual(QFocusEvent.reason(), 1)
        QFocusEvent.setReason(99)
        self.assertEqual(QFocusEvent.reason(), QFocusEvent.Other)


class CustomEvents(unittest.TestCase):
    def test_data(self):
        class Data:
            pass
        a, b = Data(), Data()
        base_a, base_b = sys.getrefcount(a), sys.getrefcount(b)
        self.assertIsNone(QCustomEvent(1005).data())
        e = QCustomEvent(1005, a)
        self.assertIs(e.data(), a)
        self.assertEqual(sys.getrefcount(a), base_a + 1)
        e.setData(b)
        self.assertIs(e.data(), b)
        self.assertEqual(sys.getrefcount(a), base_a)   # replaced data is released
        copy = QCustomEvent(e)
        self.assertIs(copy.data(), b)
        self.assertEqual(sys.getrefcount(b), base_b + 2)   # each event holds its own
        del e
        self.assertIs(copy.data(), b)
        del copy
        self.assertEqual(sys.getrefcount(b), base_b)
        self.assertEqual(QCustomEvent(65535, None).type(), 65535)

    def test_data_set_on_an_event_made_without(self):
        QCustomEvent(1000).setData(1)
        self.assertEqual(QCustomEvent(1000, "x").data(), "x")


def main(argv):
    qthost_test.run(argv)
