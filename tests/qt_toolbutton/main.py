"""QToolButton runs inside qthost: its four constructors (the tool-bar forms
connect clicked() to the receiver), real clicks reaching the receiver, text
labels, toggling through the virtual setOn, the arrow form and ownership."""
import gc
import unittest

import qthost_test
import userinput
from qthost_test import DELETED, error, stderr
from qtgui import after_input, shown
from qt import *

app = QApplication(["qt_toolbutton"])


def click(w, x=10, y=10):
    top = w.topLevelWidget()
    pos = QPoint(x, y) if w is top else QPoint(w.x() + x, w.y() + y)  # a direct child
    userinput.click_window(top, pos.x(), pos.y())
    after_input(settle_n=10)


class Receiver(QObject):
    def __init__(self):
        QObject.__init__(self)
        self.hits = 0

    def hit(self):
        self.hits += 1


class Constructors(unittest.TestCase):
    def test_forms_and_ownership(self):
        parent = QWidget()
        self.assertIsInstance(QToolButton(parent, "tb"), QToolButton)
        arrow = QToolButton(Qt.UpArrow, parent)
        self.assertIsInstance(arrow, QToolButton)
        free = QToolButton(None)
        self.assertFalse(free.isOn())
        # The tool-bar forms with no bar: owned by Python, still connected.
        calls = []
        def fire():
            calls.append(1)
        b = QToolButton(QIconSet(QPixmap(16, 16)), "Open", "Opens a file", fire, None)
        self.assertEqual(str(b.textLabel()), "Open")
        self.assertIsInstance(b.textLabel(), QString)
        b.emit("2clicked()", ())
        self.assertEqual(calls, [1])
        # Children die with their parent; the Python objects say so.
        del parent
        gc.collect()
        self.assertEqual(error(lambda: arrow.isOn()), DELETED)

    def test_receiver_forms(self):
        # A Qt slot of the receiver is connected by Qt itself.
        target = QToolButton(None)
        target.setToggleButton(1)
        b = QToolButton(QIconSet(QPixmap(16, 16)), "Save", "", target, "1toggle()", None)
        b.emit("2clicked()", ())
        self.assertTrue(target.isOn())
        rx = Receiver()
        # A Python signal of the receiver is reached through a proxy.
        got = []
        def on_python_signal():
            got.append("py")
        QObject.connect(rx, "9saved", on_python_signal)
        b2 = QToolButton(QIconSet(QPixmap(16, 16)), "Save", "", rx, "9saved", None)
        b2.emit("2clicked()", ())
        self.assertEqual(got, ["py"])

    def test_bad_arguments(self):
        self.assertEqual(error(lambda: QToolButton())[0], "TypeError")
        self.assertEqual(error(lambda: QToolButton("x"))[0], "TypeError")
        b = QToolButton(None)
        msg = error(lambda: b.setTextLabel("t"))
        self.assertEqual(msg, ("TypeError", "Insufficient number of arguments to QToolButton.setTextLabel()"))
        for v in (2**31 - 1, -2**31):
            QToolButton(v, None)  # not an arrow: a plain button, never a crash
        self.assertEqual(error(lambda: QToolButton(2**31, None))[0], "OverflowError")
        self.assertIsNone(b.popup())


class Behaviour(unittest.TestCase):
    def test_real_click_reaches_the_receiver(self):
        top = QWidget()
        rx = Receiver()
        plain = QToolButton(top)
        plain.setTextLabel("Hit", 1)
        plain.setGeometry(10, 10, 80, 30)
        QObject.connect(plain, "2clicked()", rx.hit)
        calls = []
        def fire():
            calls.append(1)
        bar = QToolButton(QIconSet(QPixmap(16, 16)), "Run", "", fire, None)
        shown(top, 200, 60)
        click(plain, 20, 15)
        self.assertEqual(rx.hits, 1)
        shown(bar, 60, 40)
        click(bar, 20, 15)
        self.assertEqual(calls, [1])
        top.hide()
        bar.hide()

    def test_toggle_button_and_virtual_set_on(self):
        class Tool(QToolButton):
            def __init__(self, parent):
                QToolButton.__init__(self, parent)
                self.seen = []

            def setOn(self, on):
                self.seen.append(on)
                QToolButton.setOn(self, on)

        top = QWidget()
        t = Tool(top)
        t.setToggleButton(1)
        t.setGeometry(0, 0, 60, 30)
        shown(top, 200, 60)
        click(t, 20, 15)
        self.assertTrue(t.isOn())
        # Qt's own call of setOn reaches the override; the public method does not.
        src = QToolButton(top)
        src.setToggleButton(1)
        QObject.connect(src, "2toggled(bool)", t, "1setOn(bool)")
        src.setOn(1)
        self.assertEqual(t.seen, [1])
        QToolButton.setOn(t, 0)
        self.assertFalse(t.isOn())
        self.assertEqual(t.seen, [1])
        t.toggle()
        self.assertTrue(t.isOn())
        top.hide()

    def test_handlers_and_results(self):
        class Labelled(QToolButton):
            def setTextLabel(self, text, tip):
                self.got = (text, tip)
                return 1

        b = Labelled(None)
        src = QLineEdit(None)
        QObject.connect(src, "2textChanged(const QString&)", b, "1setTextLabel(const QString&)")
        with stderr() as err:
            src.setText("abc")
        self.assertIsInstance(b.got[0], QString)
        self.assertEqual(b.got[1], 1)
        self.assertIn("Invalid result type from QToolButton.setTextLabel()", err.getvalue())

    def test_popup_and_auto_raise(self):
        b = QToolButton(None)
        menu = QPopupMenu(None)
        b.setPopup(menu)
        self.assertIs(b.popup(), menu)
        b.setPopup(None)
        self.assertIsNone(b.popup())
        b.setAutoRaise(1)
        self.assertGreater(b.sizeHint().width(), 0)
        self.assertIsInstance(b.minimumSizeHint(), QSize)

    def test_protected_methods(self):
        b = QToolButton(None)
        self.assertEqual(error(lambda: b.drawButton(None))[0], "RuntimeError")
        self.assertFalse(b.eventFilter(b, QEvent(QEvent.User)))


def main(argv):
    qthost_test.run(argv)
