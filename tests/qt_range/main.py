"""QRangeControl, QSpinBox and QSlider run inside qthost: Qt 3's range
rules, the range-control hooks reached from Qt's own calls, the spin box's
Python text, and real keys, clicks and drags under Xvfb."""
import os
import unittest

import qthost_test
from qthost_test import error, stderr
import qtgui
from qtgui import settle
import userinput
from userinput import xdotool as xdo
from qt import *

app = QApplication(["qt_range"])
MIN, MAX = -2**31, 2**31 - 1


def key(k):
    return QKeyEvent(QEvent.KeyPress, k, 0, 0)


class Recorder:
    """Records the range-control hooks, then runs the base's."""
    def valueChange(self):
        self.calls.append(("value", self.value()))
        type(self).__bases__[1].valueChange(self)

    def rangeChange(self):
        self.calls.append(("range",))
        type(self).__bases__[1].rangeChange(self)

    def stepChange(self):
        self.calls.append(("step",))
        type(self).__bases__[1].stepChange(self)


class RecSpin(Recorder, QSpinBox):
    calls = None


class RecSlider(Recorder, QSlider):
    calls = None


class Log(list):
    """The signals an object emitted; it holds the slots, which Qt holds weakly."""
    slots = ()


def signals(obj, *names):
    log = Log()
    log.slots = [lambda *a, name=name: log.append((name.split("(")[0],) + tuple(
        str(x) if isinstance(x, QString) else x for x in a)) for name in names]
    for name, slot in zip(names, log.slots):
        QObject.connect(obj, "2" + name, slot)
    return log


class Constructors(unittest.TestCase):
    def test_forms_and_ownership(self):
        parent = QWidget(None)
        rows = [
            ("spin box defaults", lambda: QSpinBox(), (0, 99, 0, "0", None)),
            ("spin box range", lambda: QSpinBox(-5, 5), (-5, 5, -5, "-5", None)),
            ("spin box step and parent", lambda: QSpinBox(0, 99, 5, parent), (0, 99, 0, "0", parent)),
            ("minimum above maximum", lambda: QSpinBox(10, 3), (10, 10, 10, "10", None)),
        ]
        for name, make, (lo, hi, value, text, owner) in rows:
            with self.subTest(name):
                s = make()
                self.assertEqual((s.minValue(), s.maxValue(), s.value(), str(s.text())), (lo, hi, value, text))
                self.assertIs(s.parent(), owner)
        s = QSpinBox(0, 99, 5, None)
        s.stepUp()
        self.assertEqual(s.value(), 5)
        self.assertEqual(error(lambda: QSlider())[0], "TypeError")
        self.assertEqual(QSlider(parent).parent(), parent)
        self.assertEqual(QSlider(Qt.Vertical, parent).value(), 0)
        sl = QSlider(0, 100, 10, 50, Qt.Horizontal, None)
        self.assertEqual((sl.value(), sl.parent()), (50, None))
        self.assertEqual((QSlider.Left, QSlider.Right, QSlider.Both, QSlider.NoMarks),
                         (QSlider.Above, QSlider.Below, 3, 0))
        r = QRangeControl(0, 10, 1, 5, 20)
        self.assertEqual(r.value(), 10)
        self.assertEqual(error(lambda: QRangeControl(0, 10))[0], "TypeError")


class Limits(unittest.TestCase):
    """Values, ranges and steps at the 32-bit limits neither overflow nor wrap."""
    def test_steps_at_the_limits(self):
        rows = [
            # (name, setup, expected value)
            ("line up at the maximum", lambda s: (s.setValue(MAX), s.stepUp()), MAX),
            ("line down at the minimum", lambda s: (s.setValue(MIN), s.stepDown()), MIN),
            ("huge step up", lambda s: (s.setLineStep(MAX), s.setValue(1), s.stepUp()), MAX),
            ("huge step down", lambda s: (s.setLineStep(MAX), s.setValue(-2), s.stepDown()), MIN),
            ("wrap past the maximum", lambda s: (s.setWrapping(1), s.setValue(MAX), s.stepUp()), MIN),
            ("wrap past the minimum", lambda s: (s.setWrapping(1), s.setValue(MIN), s.stepDown()), MAX),
            ("range narrowed under the value", lambda s: (s.setValue(MAX), s.setMaxValue(MIN)), MIN),
            ("minimum raised over the value", lambda s: (s.setValue(MIN), s.setMinValue(MAX)), MAX),
        ]
        for name, setup, value in rows:
            with self.subTest(name):
                s = QSpinBox(MIN, MAX)
                setup(s)
                self.assertEqual((s.value(), str(s.text())), (value, str(value)))
        r = QRangeControl(MIN, MAX, MIN, MIN, MAX)
        r.setValue(MIN)
        self.assertEqual(r.value(), MIN)
        self.assertEqual(error(lambda: QSpinBox(0, 2**31))[0], "OverflowError")

    def test_slider_over_the_whole_range_paints_its_ticks(self):
        # Qt 6 draws a mark per interval: one per value would never finish.
        sl = QSlider(MIN, MAX, MAX, 0, Qt.Horizontal, None)
        sl.setTickmarks(QSlider.Both)
        sl.setTickInterval(1)
        sl.resize(300, 40)
        sl.show()
        settle(10)
        sl.repaint()
        for action in (lambda: QRangeControl.setRange(sl, MIN, MAX), lambda: sl.setValue(MAX),
                       lambda: QSlider.keyPressEvent(sl, key(Qt.Key_Next))):  # adds a page
            action()
        self.assertEqual(sl.value(), MAX)
        sl.close()


class Hooks(unittest.TestCase):
    def test_range_control_hooks_reached_from_qt3_call_sites(self):
        rows = [
            # (name, action, calls)
            ("setValue", lambda x: x.setValue(5), [("value", 5)]),
            ("same value", lambda x: x.setValue(0), []),
            ("range through the cast", lambda x: QRangeControl.setRange(x, 0, 10), [("range",)]),
            ("range moves the value", lambda x: (x.setValue(50), QRangeControl.setRange(x, 60, 70)),
             [("value", 50), ("range",), ("value", 60)]),
            ("maximum", lambda x: x.setMaxValue(40), [("range",)]),
            ("range control setValue", lambda x: QRangeControl.setValue(x, 7), [("value", 7)]),
        ]
        for cls in (RecSpin, RecSlider):
            for name, action, calls in rows:
                with self.subTest(cls.__name__ + ": " + name):
                    x = cls(0, 99, 1, None) if cls is RecSpin else cls(0, 99, 10, 0, Qt.Horizontal, None)
                    x.calls = []
                    action(x)
                    self.assertEqual(x.calls, calls)
        s = RecSpin(0, 99)
        s.calls = []
        s.setLineStep(3)
        s.setLineStep(0)
        self.assertEqual(s.calls, [("step",)])
        self.assertEqual(QRangeControl.value(s), 0)

    def test_override_that_skips_the_base_suppresses_the_signal(self):
        for make in (lambda: QSpinBox(0, 99), lambda: QSlider(0, 99, 10, 0, Qt.Horizontal, None)):
            class Quiet(type(make())):
                def valueChange(self):
                    self.seen.append(self.value())
            q = Quiet(0, 99) if Quiet.__bases__[0] is QSpinBox else Quiet(0, 99, 10, 0, Qt.Horizontal, None)
            q.seen = []
            loud = make()
            qlog, llog = signals(q, "valueChanged(int)"), signals(loud, "valueChanged(int)")
            for x in (q, loud):
                QRangeControl.setValue(x, 7)
            self.assertEqual((q.value(), q.seen, qlog, llog), (7, [7], [], [("valueChanged", 7)]))
        s = QSpinBox(0, 99)
        log = signals(s, "valueChanged(int)", "valueChanged(const QString&)")
        s.setValue(4)
        self.assertEqual(log, [("valueChanged", 4), ("valueChanged", "4")])

    def test_skipped_range_change_keeps_qt_in_line(self):
        class Lazy(QSpinBox):
            def rangeChange(self):
                pass
        s = Lazy(0, 99)
        QRangeControl.setRange(s, 50, 60)
        self.assertEqual((s.value(), str(s.text())), (50, "50"))
        for _ in range(20):
            QSpinBox.keyPressEvent(s, key(Qt.Key_Up))
        self.assertEqual((s.value(), str(s.text())), (60, "60"))

    def test_wrong_results_are_reported(self):
        class Bad(QSpinBox):
            def valueChange(self):
                return 1
        class BadSlider(QSlider):
            def setValue(self, v):
                return 1
        b = Bad(0, 9)
        with stderr() as err:
            b.setValue(3)
        self.assertIn("Invalid result type from QRangeControl.valueChange()", err.getvalue())
        sl = BadSlider(None)
        with stderr() as err:
            QObject.connect(b, "2valueChanged(int)", sl, "1setValue(int)")
            QSpinBox.valueChange(b)
        self.assertIn("Invalid result type from QSlider.setValue()", err.getvalue())

    def test_slider_set_value_reached_through_a_slot(self):
        class Spy(QSlider):
            def setValue(self, v):
                self.got.append(v)
                QSlider.setValue(self, v)
        sl = Spy(Qt.Horizontal, None)
        sl.got = []
        s = QSpinBox(0, 99)
        QObject.connect(s, "2valueChanged(int)", sl, "1setValue(int)")
        s.setValue(4)
        self.assertEqual((sl.got, sl.value()), ([4], 4))


class Text(unittest.TestCase):
    def test_python_text_for_each_value(self):
        class Named(QSpinBox):
            result = None
            def mapValueToText(self, v):
                return self.result(v)
        rows = [
            # (name, result, text Qt shows, printed)
            ("str", lambda v: "item %d" % v, "item 3", ""),
            ("non-ASCII str", lambda v: "\u00e9%d" % v, "\u00e93", ""),
            ("bytes as UTF-8", lambda v: b"b%d" % v, "b3", ""),
            ("QString", lambda v: QString("q%d" % v), "q3", ""),
            ("integer", lambda v: 5, "", "Invalid result type from QSpinBox.mapValueToText()"),
            ("None", lambda v: None, "", "Invalid result type from QSpinBox.mapValueToText()"),
            ("raises", lambda v: 1 / 0, "", "ZeroDivisionError"),
        ]
        for name, result, text, printed in rows:
            with self.subTest(name):
                s = Named(0, 9)
                s.result = result
                with stderr() as err:
                    s.setValue(3)
                self.assertEqual(str(s.text()), text)
                self.assertIn(printed, err.getvalue())
                self.assertEqual(str(QSpinBox.mapValueToText(s, 3)), "3")

    def test_special_value_text_and_wrapping(self):
        s = QSpinBox(0, 3)
        s.setSpecialValueText("auto")
        self.assertEqual((str(s.text()), str(s.specialValueText())), ("auto", "auto"))
        s.stepUp()
        self.assertEqual(str(s.text()), "1")
        for _ in range(3):
            s.stepUp()
        self.assertEqual(s.value(), 3)
        s.setWrapping(1)
        s.stepUp()
        self.assertEqual((s.value(), str(s.text())), (0, "auto"))

    def test_virtual_setters_reached_from_qt(self):
        class Rec(QSpinBox):
            def stepUp(self):
                self.calls.append("stepUp")
                QSpinBox.stepUp(self)
            def stepDown(self):
                self.calls.append("stepDown")
            def setValue(self, v):
                self.calls.append(("setValue", v))
                QSpinBox.setValue(self, v)
        s = Rec(0, 99)
        s.calls = []
        QSpinBox.keyPressEvent(s, key(Qt.Key_Up))
        QSpinBox.keyPressEvent(s, key(Qt.Key_Down))
        self.assertEqual((s.calls, s.value()), (["stepUp", "stepDown"], 1))
        self.assertTrue(QSpinBox.eventFilter(s, s.editor(), key(Qt.Key_Up)))
        self.assertFalse(QSpinBox.eventFilter(s, s.editor(), key(Qt.Key_A)))
        self.assertFalse(QSpinBox.eventFilter(s, None, key(Qt.Key_Up)))
        self.assertFalse(QSpinBox.eventFilter(s, s, key(Qt.Key_Up)))
        self.assertEqual(s.value(), 2)

    def test_editor_is_a_compat_line_edit(self):
        s = QSpinBox(0, 99)
        s.setValue(12)
        e = s.editor()
        self.assertIsInstance(e, QLineEdit)
        self.assertIs(e, s.editor())
        self.assertEqual((str(e.text()), e.frameStyle()), ("12", 0))
        # Qt's spin box holds its editor by a plain pointer: deleting it is refused.
        e.close(1)
        settle(10)
        QSpinBox.eventFilter(s, e, QEvent(QEvent.KeyPress))
        s.stepUp()
        self.assertEqual((str(e.text()), str(s.text())), ("13", "13"))
        del s
        self.assertEqual(error(lambda: e.text())[0], "RuntimeError")


class Input(unittest.TestCase):
    """Real keys, clicks and drags on shown widgets."""
    def shown(self, w, width, height):
        qtgui.shown(w, width, height)
        win = str(int(w.winId()))
        xdo("windowactivate", "--sync", win)
        settle(10)
        return win

    def wait(self, predicate):
        qthost_test.wait_until(lambda: app.processEvents() or predicate(), 5)
        settle(10)

    def test_spin_box_keys_clicks_and_typing(self):
        class Money(QSpinBox):
            def mapValueToText(self, v):
                return "%d EUR" % v
            def mapTextToValue_unused(self):
                pass
            def stepUp(self):
                self.calls.append("up")
                QSpinBox.stepUp(self)
            def stepDown(self):
                self.calls.append("down")
                QSpinBox.stepDown(self)
            def valueChange(self):
                self.calls.append(("value", self.value()))
                QSpinBox.valueChange(self)
        s = Money(0, 50)
        s.calls = []
        win = self.shown(s, 160, 30)
        xdo("mousemove", "--window", win, "20", "15", "click", "1")
        settle(10)
        xdo("key", "Up", "Up", "Down")
        self.wait(lambda: len(s.calls) >= 6)
        self.assertEqual(s.calls, ["up", ("value", 1), "up", ("value", 2), "down", ("value", 1)])
        self.assertEqual(str(s.text()), "1 EUR")
        # The up arrow: the upper half of the button column at the right edge.
        s.calls = []
        xdo("mousemove", "--window", win, "152", "8", "click", "1")
        self.wait(lambda: ("value", 2) in s.calls)
        self.assertEqual(s.calls[:2], ["up", ("value", 2)])
        self.assertEqual(str(s.text()), "2 EUR")
        path = qthost_test.screenshot("spinbox-python-text", win)
        self.assertTrue(path)
        s.close()

    def test_typed_value_reaches_set_value(self):
        class Rec(QSpinBox):
            def setValue(self, v):
                self.got.append(v)
                if v != 13:
                    QSpinBox.setValue(self, v)
        s = Rec(0, 99)
        s.got = []
        win = self.shown(s, 160, 30)
        xdo("mousemove", "--window", win, "20", "15", "click", "1")
        settle(10)
        for typed, value in (("42", 42), ("13", 42)):
            xdo("key", "End", "shift+Home")
            xdo("type", "--delay", "20", typed)
            xdo("key", "Return")
            self.wait(lambda: s.got and s.got[-1] == int(typed))
            self.assertEqual((s.got[-1], s.value(), str(s.text())), (int(typed), value, str(value)))
        s.close()

    def test_slider_drag_emits_its_signals(self):
        sl = QSlider(0, 100, 10, 0, Qt.Horizontal, None)
        sl.setTickmarks(QSlider.Below)
        sl.setTickInterval(10)
        log = signals(sl, "valueChanged(int)", "sliderPressed()", "sliderReleased()", "sliderMoved(int)")
        win = self.shown(sl, 220, 40)
        w = sl.width()
        xdo("mousemove", "--window", win, "5", "12")
        xdo("mousedown", "1")
        for x in range(15, w, 20):
            xdo("mousemove", "--window", win, str(x), "12")
            settle(3)
        xdo("mousemove", "--window", win, str(w + 30), "12")
        xdo("mouseup", "1")
        self.wait(lambda: log and log[-1] == ("sliderReleased",))
        names = [e[0] for e in log]
        self.assertEqual((names[0], names[-1]), ("sliderPressed", "sliderReleased"))
        values = [e[1] for e in log if e[0] == "valueChanged"]
        self.assertEqual(values, sorted(set(values)))
        self.assertEqual((values[-1], sl.value()), (100, 100))
        self.assertIn("sliderMoved", names)
        ticks = qthost_test.window_image(win)
        qthost_test.screenshot("slider-ticks", win)
        sl.setTickmarks(QSlider.NoMarks)
        settle(10)
        plain = qthost_test.window_image(win)
        self.assertNotEqual(ticks[2], plain[2])
        sl.close()

    def test_slider_keys_step_through_the_range_control(self):
        sl = RecSlider(0, 100, 10, 50, Qt.Horizontal, None)
        sl.calls = []
        win = self.shown(sl, 220, 40)
        sl.setFocus()
        settle(10)
        xdo("key", "Right", "Page_Up", "End")
        self.wait(lambda: len(sl.calls) >= 3)
        # Prior (Page Up) takes a page off, on a horizontal slider too.
        self.assertEqual(sl.calls, [("value", 51), ("value", 41), ("value", 100)])
        sl.close()


class Qt3Keys(unittest.TestCase):
    """Every key of the slider and the spin box, pressed for real in a window
    that holds both slider orientations and a spin box."""

    # (widget, key, value after it, from 50; line step 1 and page step 10 for
    # the sliders, line step 5 for the spin box)
    ROWS = [
        ("horizontal", "Left", 49), ("horizontal", "Right", 51),
        ("horizontal", "Up", 49), ("horizontal", "Down", 51),
        ("horizontal", "Prior", 40), ("horizontal", "Next", 60),
        ("horizontal", "Home", 0), ("horizontal", "End", 100),
        ("vertical", "Up", 49), ("vertical", "Down", 51),
        ("vertical", "Left", 49), ("vertical", "Right", 51),
        ("vertical", "Prior", 40), ("vertical", "Next", 60),
        ("vertical", "Home", 0), ("vertical", "End", 100),
        ("spin box", "Up", 55), ("spin box", "Down", 45),
        # Qt 3's spin box steps on the arrows only.
        ("spin box", "Prior", 50), ("spin box", "Next", 50),
    ]

    def test_each_key_moves_as_in_qt3(self):
        w = QWidget(None)
        w.setCaption("qt_range keys")
        box = QHBoxLayout(w)
        widgets = {
            "horizontal": QSlider(0, 100, 10, 50, Qt.Horizontal, w),
            "vertical": QSlider(0, 100, 10, 50, Qt.Vertical, w),
            "spin box": QSpinBox(0, 100, 5, w),
        }
        for x in widgets.values():
            box.addWidget(x)
        qtgui.shown(w, 360, 120)
        userinput.activate(w)
        for name, key_name, expected in self.ROWS:
            with self.subTest(widget=name, key=key_name):
                x = widgets[name]
                x.setValue(50)
                x.setFocus()
                settle(10)
                xdo("key", key_name)
                if expected != 50:
                    qthost_test.wait_until(lambda: app.processEvents() or x.value() != 50, 5)
                settle(10)
                self.assertEqual(x.value(), expected)
        w.close()


class WithoutWindowManager(unittest.TestCase):
    def test_keys_without_a_window_manager(self):
        r = qthost_test.run_without_window_manager(os.path.dirname(os.path.abspath(__file__)), ["Qt3Keys"])
        self.assertEqual(r.returncode, 0, r.stderr)


def main(argv):
    qthost_test.run(argv)
