"""QAccel runs inside qthost: items with ids fire on a real key press while
another widget of the window has the focus, reach Python callables, slots
and Python signals, and can be disabled and disconnected."""
import gc
import unittest

import qthost_test
import userinput
from qthost_test import DELETED, error
from qtgui import after_input, settle, shown
from qt import *

app = QApplication(["qt_accel"])


def press(window, keys):
    userinput.raise_window(window)
    userinput.xdotool("key", "--window", int(window.winId()), keys, timeout=10)
    after_input()


class Window:
    def __init__(self):
        self.top = QWidget()
        self.edit = QLineEdit(self.top)
        self.edit.setGeometry(10, 10, 150, 30)
        shown(self.top, 200, 60)
        self.edit.setFocus()
        settle(20)


class Accel(unittest.TestCase):
    def test_items_fire_while_another_widget_has_the_focus(self):
        w = Window()
        accel = QAccel(w.top)
        fired, called = [], []
        def on_activated(i):
            fired.append(i)
        QObject.connect(accel, "2activated(int)", on_activated)
        a = accel.insertItem(QKeySequence(Qt.CTRL + Qt.Key_K))
        b = accel.insertItem(Qt.ALT + Qt.Key_J, 7)
        self.assertEqual((a, b), (-2, 7))
        def without_args():
            called.append("none")
        def with_id(i):
            called.append(i)
        self.assertTrue(accel.connectItem(a, without_args))
        self.assertTrue(accel.connectItem(b, with_id))
        press(w.top, "ctrl+k")
        press(w.top, "alt+j")
        self.assertEqual(fired, [-2, 7])
        self.assertEqual(called, ["none", 7])
        press(w.top, "x")  # the line edit has had the focus all along
        self.assertEqual(str(w.edit.text()), "x")
        # Disabled items and accelerators do not fire; disconnected callables are not called.
        accel.setItemEnabled(7, 0)
        self.assertFalse(accel.isItemEnabled(7))
        press(w.top, "alt+j")
        self.assertEqual(fired, [-2, 7])
        self.assertTrue(accel.disconnectItem(a, without_args))
        press(w.top, "ctrl+k")
        self.assertEqual(called, ["none", 7])
        self.assertEqual(fired, [-2, 7, -2])
        accel.setEnabled(0)
        self.assertFalse(accel.isEnabled())
        press(w.top, "ctrl+k")
        self.assertEqual(fired, [-2, 7, -2])
        w.top.hide()

    def test_slot_and_python_signal_members(self):
        w = Window()
        accel = QAccel(w.top)
        target = QCheckBox(w.top)
        i = accel.insertItem(QString("Ctrl+L"))
        self.assertTrue(accel.connectItem(i, target, "1toggle()"))
        relay, got = QObject(), []
        def on_relay(*args):
            got.append(args)
        QObject.connect(relay, "9fired", on_relay)
        self.assertTrue(accel.connectItem(i, relay, "9fired"))
        press(w.top, "ctrl+l")
        self.assertTrue(target.isChecked())
        self.assertEqual(got, [(i,)])
        self.assertTrue(accel.disconnectItem(i, target, "1toggle()"))
        self.assertEqual(error(lambda: accel.disconnectItem(i, lambda: None)),
                         ("RuntimeError", "Slot hasn't been connected"))
        w.top.hide()

    def test_bad_arguments_and_ownership(self):
        self.assertEqual(error(lambda: QAccel(None).insertItem(None))[0], "RuntimeError")
        self.assertEqual(error(lambda: QAccel(None).insertItem("Ctrl+S"))[0], "TypeError")
        a = QAccel(None)
        self.assertFalse(a.connectItem(123, lambda: None))
        self.assertFalse(a.isItemEnabled(2**31 - 1))
        self.assertEqual(a.insertItem(QKeySequence(Qt.Key_F1), -2**31), -2**31)
        a.setWhatsThis(-2**31, "help")
        a.clear()
        parent = QWidget()
        owned = QAccel(parent)
        del parent
        gc.collect()
        self.assertEqual(error(lambda: owned.isEnabled()), DELETED)
        self.assertEqual(error(lambda: a.eventFilter(a, None))[0], "RuntimeError")
        # The watched widget may go first; the accelerator stays usable.
        watched, keeper = QWidget(), QObject()
        survivor = QAccel(watched, keeper)
        survivor.insertItem(QKeySequence(Qt.Key_F2), 1)
        del watched
        gc.collect()
        survivor.setEnabled(0)
        survivor.setItemEnabled(1, 1)
        survivor.clear()


def main(argv):
    qthost_test.run(argv)
