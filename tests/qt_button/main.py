"""QButton, QPushButton, QRadioButton and QCheckBox run inside qthost: Qt 3's
toggle states through the virtual setState, Python overrides reached from
Qt's own painting and from real clicks, the signals Python may emit, the
constructors, and what each state looks like on screen."""
import gc
import os
import subprocess
import unittest

import qthost_test
import userinput
from qthost_test import DELETED, error, stderr
from qtgui import settle
from qt import *

app = QApplication(["qt_button"])


def shown(w, width=120, height=32):
    """Shows `w` as a window and waits until the X server has its first paint."""
    w.resize(width, height)
    w.show()
    def painted():
        try:
            return w.isVisible() and any(grab(w)[2])
        except subprocess.CalledProcessError:  # not viewable yet
            return False
    qthost_test.wait_until(lambda: app.processEvents() or painted(), 10)
    settle(10)
    return w


class Recorder:
    """Keeps the slots it hands out (connections hold callables weakly)."""

    def __init__(self):
        self.log = []
        self.slots = []

    def slot(self, name):
        def record(*args):
            self.log.append((name,) + args)
        self.slots.append(record)
        return record

    def listen(self, button, *signals):
        for sig in signals:
            QObject.connect(button, "2" + sig, self.slot(sig.split("(")[0]))


def grab(w):
    """The widget's window as (width, height, RGB bytes), read from the X server."""
    return qthost_test.window_image(int(w.winId()))


def region(shot, x0, y0, x1, y1):
    width, _, data = shot
    return b"".join(data[(y * width + x0) * 3:(y * width + x1) * 3] for y in range(y0, y1))


def pixels(shot, x0, y0, x1, y1):
    data = region(shot, x0, y0, x1, y1)
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def dark_pixels(shot):
    _, _, data = shot
    return sum(1 for i in range(0, len(data), 3) if data[i] + data[i + 1] + data[i + 2] < 200)


def save(shot, name):
    width, height, data = shot
    os.makedirs(qthost_test.ARTIFACTS, exist_ok=True)
    with open(os.path.join(qthost_test.ARTIFACTS, name + ".ppm"), "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height) + data)


click = userinput.click_window


class ToggleStates(unittest.TestCase):
    def test_constants_are_found_on_every_button_class(self):
        values = {"Off": 0, "NoChange": 1, "On": 2, "SingleShot": 0, "Toggle": 1, "Tristate": 2}
        for cls in (QButton, QPushButton, QRadioButton, QCheckBox):
            for name, value in values.items():
                with self.subTest(cls=cls.__name__, name=name):
                    self.assertEqual(getattr(cls, name), value)
        self.assertEqual(error(lambda: QButton.ToggleState), ("AttributeError", "ToggleState"))

    def test_set_state_is_reached_from_qt3_forwards(self):
        class Check(QCheckBox):
            def setState(self, s):
                self.seen.append(s)
                QCheckBox.setState(self, s)
        class Push(QPushButton):
            def setState(self, s):
                self.seen.append(s)
                QPushButton.setState(self, s)
            def setToggleType(self, t):
                self.seen.append(("type", t))
                QPushButton.setToggleType(self, t)
        class Radio(QRadioButton):
            def setState(self, s):
                self.seen.append(s)
                QRadioButton.setState(self, s)
        rows = [
            # (button, calls, setState arguments seen, state after)
            ("check setChecked", Check(None), lambda b: (b.setChecked(1), b.setChecked(0)), [2, 0], 0),
            ("check setNoChange", Check(None), lambda b: b.setNoChange(), [1], 1),
            ("check toggle", Check(None), lambda b: b.toggle(), [2], 2),
            ("push setOn", Push(None), lambda b: (b.setToggleButton(1), b.setOn(1)), [("type", 1), 2], 2),
            ("push toggle", Push(None), lambda b: (b.setToggleButton(1), b.toggle(), b.toggle()),
             [("type", 1), 2, 0], 0),
            ("radio setChecked", Radio(None), lambda b: b.setChecked(1), [2], 2),
        ]
        for name, button, calls, seen, state in rows:
            with self.subTest(name):
                button.seen = []
                calls(button)
                self.assertEqual((button.seen, button.state()), (seen, state))
                self.assertEqual(button.isOn(), state != 0)

    def test_python_set_state_that_skips_the_base_vetoes(self):
        class Stubborn(QPushButton):
            def setState(self, s):
                self.asked = s
        b = Stubborn(None)
        b.setToggleButton(1)
        rec = Recorder()
        rec.listen(b, "toggled(bool)", "stateChanged(int)")
        b.setOn(1)
        self.assertEqual((b.asked, b.state(), b.isOn(), rec.log), (2, 0, False, []))
        QPushButton.setState(b, 2)            # Qt's own setState does change it
        self.assertEqual((b.state(), rec.log), (2, [("toggled", 1), ("stateChanged", 2)]))

    def test_signals_of_each_change(self):
        rows = [
            ("check on", lambda: QCheckBox(None), lambda b: b.setChecked(1), [("toggled", 1), ("stateChanged", 2)]),
            ("check off", lambda: QCheckBox(None), lambda b: (b.setChecked(1), b.setChecked(0)),
             [("toggled", 1), ("stateChanged", 2), ("toggled", 0), ("stateChanged", 0)]),
            # "no change" counts as on
            ("check no change", lambda: QCheckBox(None), lambda b: b.setNoChange(), [("toggled", 1), ("stateChanged", 1)]),
            ("toggle push button", lambda: QPushButton(None), lambda b: (b.setToggleButton(1), b.setOn(1)),
             [("toggled", 1), ("stateChanged", 2)]),
            ("single shot refuses", lambda: QPushButton(None), lambda b: b.setOn(1), []),
            ("same state twice", lambda: QRadioButton(None), lambda b: (b.setChecked(1), b.setChecked(1)),
             [("toggled", 1), ("stateChanged", 2)]),
        ]
        for name, make, calls, expected in rows:
            with self.subTest(name):
                b = make()
                rec = Recorder()
                rec.listen(b, "toggled(bool)", "stateChanged(int)")
                calls(b)
                self.assertEqual(rec.log, expected)

    def test_toggle_types(self):
        c = QCheckBox("c", None)
        p = QPushButton("p", None)
        rows = [
            (lambda: None, lambda: (c.toggleType(), c.isToggleButton(), p.toggleType(), p.isToggleButton()),
             (QButton.Toggle, True, QButton.SingleShot, False)),
            (lambda: c.setTristate(), lambda: (c.isTristate(), c.toggleType()), (True, QButton.Tristate)),
            (lambda: c.setTristate(0), lambda: (c.isTristate(), c.toggleType()), (False, QButton.Toggle)),
            (lambda: p.setToggleButton(1), lambda: (p.isToggleButton(), p.toggleType()), (True, QButton.Toggle)),
            (lambda: (p.setOn(1), p.setToggleButton(0)), lambda: (p.isToggleButton(), p.state()), (False, 0)),
        ]
        for i, (call, read, expected) in enumerate(rows):
            with self.subTest(i=i):
                call()
                self.assertEqual(read(), expected)

    def test_radio_buttons_outside_a_group_are_not_exclusive(self):
        top = QWidget()
        a, b = QRadioButton("a", top), QRadioButton("b", top)
        a.setChecked(1)
        b.setChecked(1)
        self.assertEqual((a.isChecked(), b.isChecked()), (True, True))
        self.assertIsNone(a.group())
        self.assertIs(a.isExclusiveToggle(), False)


class PublicMethods(unittest.TestCase):
    def test_values_after_each_call(self):
        b = QPushButton("&Save", None)
        rows = [
            (lambda: None, lambda: (str(b.text()), type(b.text()).__name__, b.pixmap()), ("&Save", "QString", None)),
            (lambda: b.setText("Other"), lambda: str(b.text()), "Other"),
            (lambda: b.setText(QString("Third")), lambda: str(b.text()), "Third"),
            (lambda: b.setAutoRepeat(1), lambda: b.autoRepeat(), True),
            (lambda: b.setDown(1), lambda: b.isDown(), True),
            (lambda: b.setDown(0), lambda: b.isDown(), False),
            (lambda: b.setFlat(1), lambda: b.isFlat(), True),
            (lambda: b.setDefault(1), lambda: None, None),
            (lambda: b.setAutoDefault(0), lambda: None, None),
            (lambda: b.setGeometry(1, 2, 90, 30), lambda: (b.x(), b.y(), b.width(), b.height()), (1, 2, 90, 30)),
            (lambda: b.move(5, 6), lambda: (b.x(), b.y()), (5, 6)),
            (lambda: b.resize(70, 20), lambda: (b.width(), b.height()), (70, 20)),
            (lambda: b.resize(QSize(10, 20)), lambda: (b.width(), b.height()), (10, 20)),
        ]
        for i, (call, read, expected) in enumerate(rows):
            with self.subTest(i=i):
                call()
                self.assertEqual(read(), expected)
        self.assertEqual(error(lambda: b.resize(QSize(10, 20), 1))[0], "TypeError")
        self.assertIsNone(b.setPopup(None))
        self.assertEqual(error(lambda: b.setPopup(QWidget()))[0], "TypeError")
        hint = b.sizeHint()
        self.assertTrue(hint.width() > 0 and hint.height() > 0)

    def test_accelerator_arguments(self):
        b = QPushButton("b", None)
        for arg in (Qt.CTRL + Qt.Key_S, 65.9, QString("Ctrl+S"), QKeySequence(Qt.ALT + Qt.Key_F1), True):
            with self.subTest(arg=arg):
                self.assertIsNone(b.setAccel(arg))
        self.assertEqual(error(lambda: b.setAccel("Ctrl+S"))[0], "TypeError")
        self.assertEqual(error(lambda: b.setAccel(None)), ("RuntimeError", "Cannot pass None as argument 0 in this call"))
        self.assertEqual(error(lambda: b.accel())[0], "AttributeError")

    def test_key_sequence_values(self):
        rows = [(65, 65), (65.9, 65), (Qt.CTRL + Qt.Key_Q, 0x00400051), (QString("Ctrl+Q"), 0x10400051),
                (Qt.SHIFT + Qt.Key_F35, 0x00200000 | 0x1052), (QString("Alt+Return"), 0x00800000 | 0x1004),
                (Qt.UNICODE_ACCEL + ord("q"), 0x10000071), (QKeySequence(Qt.Key_Escape), 0x1000)]
        for arg, value in rows:
            with self.subTest(arg=arg):
                self.assertEqual(int(QKeySequence(arg)), value)
        for arg in ("Ctrl+Q", "65", b"65", []):
            with self.subTest(arg=arg):
                self.assertEqual(error(lambda: QKeySequence(arg))[0], "TypeError")

    def test_pixmap_is_a_copy_that_outlives_the_button(self):
        pm = QPixmap(16, 16)
        pm.fill(QColor(255, 0, 0))
        b = QPushButton("b", None)
        b.setPixmap(pm)
        got = b.pixmap()
        b.setText("text again")                  # drops the button's pixmap
        self.assertIsNone(b.pixmap())
        del b
        gc.collect()
        self.assertEqual((got.width(), got.height()), (16, 16))

    def test_deleted_button(self):
        top = QWidget()
        b = QCheckBox("b", top)
        del top
        gc.collect()
        for call in (b.state, b.isChecked, lambda: b.setChecked(1), b.text):
            with self.subTest(call=call):
                self.assertEqual(error(call), DELETED)


class Constructors(unittest.TestCase):
    def test_push_button_forms(self):
        top = QWidget()
        rows = [
            # (arguments, text, owned by the parent)
            ((top, "name"), "", True),
            (("text", top), "text", True),
            ((QString("text"), top, "n2"), "text", True),
            ((None,), "", False),
            (("text", None), "text", False),
            ((QIconSet(QPixmap(16, 16)), "icon", top), "icon", True),
            ((QIconSet(QPixmap(16, 16)), "icon", None, "n3"), "icon", False),
        ]
        for args, text, owned in rows:
            with self.subTest(args=args):
                b = QPushButton(*args)
                self.assertEqual(str(b.text()), text)
                self.assertEqual(b.parent() is top, owned)
        kind, text = error(lambda: QPushButton("text"))
        self.assertEqual((kind, text), ("TypeError", "Insufficient number of arguments to QPushButton()"))
        self.assertEqual(error(lambda: QPushButton())[0], "TypeError")
        self.assertIn("QPushButton", error(lambda: QPushButton(1, 2))[1])
        for cls in (QRadioButton, QCheckBox):
            with self.subTest(cls=cls.__name__):
                self.assertEqual(str(cls("t", top).text()), "t")
                self.assertEqual(str(cls(top, "n").text()), "")
                self.assertIn(cls.__name__, error(lambda: cls("t"))[1])
        self.assertEqual(str(QButton(top, "b", 0).text()), "")

    def test_owner_keeps_the_python_object(self):
        class Mine(QPushButton):
            pass
        top = QWidget()
        Mine("kept", top).marker = 7
        gc.collect()
        children = [c for c in gc.get_objects() if isinstance(c, Mine)]
        self.assertEqual([c.marker for c in children], [7])
        del top
        gc.collect()
        self.assertEqual(error(lambda: children[0].text()), DELETED)

    def test_dropping_a_parentless_button_deletes_it(self):
        b = QPushButton(None)
        watcher = QObject()
        gone = []
        def note():
            gone.append(1)
        QObject.connect(b, "2destroyed()", note)
        del b
        gc.collect()
        settle()
        self.assertEqual(gone, [1])


class Signals(unittest.TestCase):
    def test_emit_with_qt_signal_strings(self):
        b = QCheckBox(None)
        rec = Recorder()
        rec.listen(b, "pressed()", "released()", "clicked()", "toggled(bool)", "stateChanged(int)")
        rows = [
            ("2pressed()", (), ("pressed",)),
            ("2released()", (), ("released",)),
            ("2clicked()", (), ("clicked",)),
            ("2toggled(bool)", (1,), ("toggled", 1)),
            ("2toggled(bool)", (0,), ("toggled", 0)),
            ("2stateChanged(int)", (1,), ("stateChanged", 1)),
        ]
        for sig, args, expected in rows:
            with self.subTest(sig=sig, args=args):
                rec.log.clear()
                b.emit(sig, args)
                self.assertEqual(rec.log, [expected])
        errors = [("2clicked()", (1,), "QCheckBox.clicked"), ("2toggled(bool)", (), "QCheckBox.toggled"),
                  ("2stateChanged(int)", ("x",), "QCheckBox.stateChanged")]
        for sig, args, name in errors:
            with self.subTest(sig=sig, args=args):
                rec.log.clear()
                kind, text = error(lambda: b.emit(sig, args))
                self.assertEqual((kind, name in text, rec.log), ("TypeError", True, []))
        # each class reports under its own name
        self.assertIn("QButton.clicked", error(lambda: QButton().emit("2clicked()", (1,)))[1])
        self.assertIn("QPushButton.clicked", error(lambda: QPushButton(None).emit("2clicked()", (1,)))[1])


class Protected(unittest.TestCase):
    EVENTS = ("closeEvent", "contextMenuEvent", "customEvent", "dragEnterEvent", "dragLeaveEvent",
              "dragMoveEvent", "dropEvent", "enterEvent", "hideEvent", "keyPressEvent", "keyReleaseEvent",
              "leaveEvent", "mouseDoubleClickEvent", "mouseMoveEvent", "mousePressEvent", "mouseReleaseEvent",
              "moveEvent", "paintEvent", "resizeEvent", "showEvent", "drawButton", "drawButtonLabel")

    def test_none_is_refused(self):
        for cls in (QButton, QPushButton, QRadioButton, QCheckBox):
            b = cls(None)
            for name in self.EVENTS:
                with self.subTest(cls=cls.__name__, name=name):
                    self.assertEqual(error(lambda: getattr(b, name)(None)),
                                     ("RuntimeError", "Cannot pass None as argument 0 in this call"))
        self.assertEqual(error(lambda: QPushButton(None).hitButton(None))[0], "RuntimeError")

    def test_through_a_base_class_on_a_subclass_object(self):
        b = QPushButton("p", None)
        b.setToggleButton(1)
        press = QMouseEvent(QEvent.MouseButtonPress, QPoint(5, 5), Qt.LeftButton, 0)
        release = QMouseEvent(QEvent.MouseButtonRelease, QPoint(5, 5), Qt.LeftButton, Qt.LeftButton)
        rec = Recorder()
        rec.listen(b, "clicked()")
        b.resize(60, 20)
        QButton.mousePressEvent(b, press)
        QButton.mouseReleaseEvent(b, release)
        self.assertEqual((rec.log, b.isOn()), ([("clicked",)], True))
        QButton.setState(b, 0)
        self.assertIs(QButton.hitButton(b, QPoint(5, 5)), True)
        self.assertIs(b.hitButton(QPoint(500, 5)), False)
        self.assertIsNone(QButton.keyPressEvent(b, QKeyEvent(QEvent.KeyPress, Qt.Key_A, 97, 0)))
        self.assertIsNone(b.focusOutEvent(QFocusEvent(QEvent.FocusOut)))
        for call in (lambda: QWidget.setCaption(b, "x"), lambda: b.clearWState(1), lambda: b.destroy(),
                     lambda: b.windowActivationChange(0), lambda: b.customEvent(QCustomEvent(1001))):
            with self.subTest(call=call):
                self.assertIsNone(call())
        self.assertIn(b.focusNextPrevChild(1), (True, False))
        self.assertIn(type(b.sender()).__name__, ("NoneType", "QPushButton"))

    def test_protected_forwards_reach_the_virtual_functions(self):
        class R(QRadioButton):
            def setState(self, s):
                self.seen.append(s)
            def setToggleType(self, t):
                self.seen.append(("type", t))
        r = R(None)
        r.seen = []
        r.setOn(1)
        r.setToggleButton(0)
        QButton.setState(r, 2)         # Qt's own: no override
        self.assertEqual((r.seen, r.state()), ([2, ("type", 0)], 2))


class Painting(unittest.TestCase):
    def test_draw_button_label_is_called_on_repaint(self):
        class Labelled(QPushButton):
            def __init__(self, *a):
                QPushButton.__init__(self, *a)
                self.painters = []
                self.draw = True
            def drawButtonLabel(self, p):
                self.painters.append(type(p).__name__)
                if self.draw == "custom":
                    p.fillRect(4, 4, 12, 12, QBrush(QColor(0, 0, 255)))
                elif self.draw:
                    QPushButton.drawButtonLabel(self, p)
        b = shown(Labelled("MMMMMMMM", None), 140, 36)
        b.painters.clear()
        b.repaint()
        settle()
        self.assertGreaterEqual(len(b.painters), 1)
        self.assertEqual(set(b.painters), {"QPainter"})
        with_label = grab(b)
        b.draw = False
        b.repaint()
        settle()
        without = grab(b)
        b.draw = "custom"
        b.repaint()
        settle()
        custom = grab(b)
        save(with_label, "python-label")
        save(without, "python-label-skipped")
        save(custom, "python-label-custom")
        # the label's text is what the Python method drew, or left out
        self.assertGreater(dark_pixels(with_label), dark_pixels(without) + 40)
        self.assertEqual(set(pixels(custom, 4, 4, 16, 16)), {(0, 0, 255)})
        self.assertNotIn((0, 0, 255), set(pixels(with_label, 4, 4, 16, 16)))
        b.hide()

    def test_pixmap_takes_the_place_of_the_text(self):
        pm = QPixmap(12, 12)
        pm.fill(QColor(255, 0, 0))
        for make in (lambda: QPushButton("text", None), lambda: QCheckBox("text", None),
                     lambda: QRadioButton("text", None)):
            b = make()
            b.setPixmap(pm)
            shot = grab(shown(b, 110, 30))
            save(shot, "pixmap-" + type(b).__name__)
            with self.subTest(cls=type(b).__name__):
                self.assertGreaterEqual(sum(1 for p in pixels(shot, 0, 0, 110, 30) if p == (255, 0, 0)), 100)
            b.hide()

    def test_invalid_results_name_the_declaring_class(self):
        class Bad(QPushButton):
            def drawButtonLabel(self, p):
                return 1
            def paintEvent(self, e):
                QPushButton.paintEvent(self, e)
                return 1
        b = shown(Bad("b", None))
        with stderr() as err:
            b.repaint()
            settle()
        text = err.getvalue()
        self.assertIn("TypeError: Invalid result type from QButton.drawButtonLabel()", text)
        self.assertIn("TypeError: Invalid result type from QWidget.paintEvent()", text)
        b.hide()

    def test_each_state_looks_different(self):
        def check(state):
            def make():
                c = QCheckBox("check", None)
                if state == 1:
                    c.setNoChange()
                else:
                    c.setChecked(state == 2)
                return c
            return make
        def radio(on):
            def make():
                r = QRadioButton("radio", None)
                r.setChecked(on)
                return r
            return make
        def push(on=False, down=False):
            def make():
                p = QPushButton("push", None)
                p.setToggleButton(1)
                p.setOn(on)
                p.setDown(down)
                return p
            return make
        def disabled(make):
            def wrapped():
                w = make()
                w.setEnabled(0)
                return w
            return wrapped
        rows = {
            "check-off": check(0), "check-nochange": check(1), "check-on": check(2),
            "check-disabled": disabled(check(2)),
            "radio-off": radio(0), "radio-on": radio(1), "radio-disabled": disabled(radio(1)),
            "push-off": push(), "push-on": push(on=True), "push-down": push(down=True),
            "push-disabled": disabled(push()),
        }
        shots = {}
        for name, make in rows.items():
            w = shown(make(), 110, 30)
            if name == "push-down" and not w.isDown():
                # Another test's window on the shared display can take the
                # focus or the pointer meanwhile, and Qt lets the button up.
                w.setDown(1)
                settle(10)
            shots[name] = grab(w)
            save(shots[name], "button-" + name)
            w.hide()
        # the indicator (check, radio) or the whole bevel (push) differs between states
        def part(name):
            return region(shots[name], 0, 0, 24, 30) if not name.startswith("push") else shots[name][2]
        # (an on and a down push button are both drawn sunken, as in Qt 3)
        differ = [("check-off", "check-on"), ("check-off", "check-nochange"), ("check-on", "check-nochange"),
                  ("check-on", "check-disabled"), ("radio-off", "radio-on"), ("radio-on", "radio-disabled"),
                  ("push-off", "push-on"), ("push-off", "push-down"), ("push-off", "push-disabled")]
        for a, b in differ:
            with self.subTest(a=a, b=b):
                self.assertNotEqual(hash(part(a)), hash(part(b)))
        # the labels are drawn: text pixels beside the indicator
        for name in ("check-on", "radio-on", "push-off"):
            with self.subTest(label=name):
                self.assertGreater(dark_pixels((shots[name][0], shots[name][1],
                                                region(shots[name], 26, 0, 110, 30))), 8)


class RealClicks(unittest.TestCase):
    def test_click_reaches_python_callables(self):
        c = shown(QCheckBox("click me", None), 140, 30)
        rec = Recorder()
        rec.listen(c, "pressed()", "released()", "clicked()", "toggled(bool)", "stateChanged(int)")
        click(c, 8, 15)
        self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or ("clicked",) in rec.log, 5), rec.log)
        settle()
        # the state changes before released(), as in Qt 3
        self.assertEqual(rec.log, [("pressed",), ("toggled", 1), ("stateChanged", 2), ("released",), ("clicked",)])
        self.assertEqual(c.state(), QButton.On)
        c.hide()

    def test_hit_button_decides_whether_a_click_counts(self):
        class Hit(QPushButton):
            def hitButton(self, pos):
                self.asked.append((pos.x(), pos.y()))
                return self.answer
        rows = [("0", 0, False, ""), ("5", 5, True, ""), ("True", True, True, ""),
                ("None", None, True, "TypeError: Invalid result type from QButton.hitButton()")]
        for name, answer, counts, printed in rows:
            with self.subTest(answer=name):
                b = Hit("hit", None)
                b.asked, b.answer = [], answer
                shown(b, 80, 30)
                rec = Recorder()
                rec.listen(b, "clicked()")
                with stderr() as err:
                    click(b, 12, 9)
                    qthost_test.wait_until(lambda: app.processEvents() or len(b.asked) >= 2, 5)
                    settle(20)
                self.assertIn((12, 9), b.asked)
                self.assertEqual(rec.log == [("clicked",)], counts)
                if printed:
                    self.assertIn(printed, err.getvalue())
                else:
                    self.assertEqual(err.getvalue(), "")
                b.hide()

    def test_mouse_press_override_and_the_base_handler(self):
        class Pressed(QPushButton):
            def mousePressEvent(self, e):
                self.presses.append(e.pos().x())
                QButton.mousePressEvent(self, e)
            # not routed: Qt's own implementation always runs
            def event(self, e):
                self.presses.append("event")
            def focusInEvent(self, e):
                self.presses.append("focusInEvent")
        b = Pressed("p", None)
        b.presses = []
        shown(b, 80, 30)
        rec = Recorder()
        rec.listen(b, "clicked()")
        click(b, 20, 10)
        self.assertTrue(qthost_test.wait_until(lambda: app.processEvents() or rec.log, 5))
        self.assertEqual((b.presses, rec.log), ([20], [("clicked",)]))
        b.hide()


class HandlerMessages(unittest.TestCase):
    def test_a_wrong_result_names_the_class_that_introduces_the_function(self):
        src = QPushButton(None)
        src.setToggleButton(1)
        def via_slot(slot):
            def trigger(b):
                QObject.connect(src, "2toggled(bool)", b, slot)
                src.setOn(not src.isOn())
            return trigger
        rows = [
            (QCheckBox, "setState", lambda b: b.setChecked(1), "QButton.setState"),
            (QPushButton, "setToggleType", lambda b: b.setToggleButton(1), "QButton.setToggleType"),
            (QRadioButton, "setChecked", via_slot("1setChecked(bool)"), "QRadioButton.setChecked"),
            (QPushButton, "setOn", via_slot("1setOn(bool)"), "QPushButton.setOn"),
            (QPushButton, "setAutoDefault", via_slot("1setAutoDefault(bool)"), "QPushButton.setAutoDefault"),
        ]
        for cls, name, trigger, declared in rows:
            with self.subTest(cls=cls.__name__, name=name):
                Sub = type("Sub", (cls,), {name: lambda self, *a: 1})
                b = Sub(None)
                with stderr() as err:
                    trigger(b)
                self.assertIn(f"TypeError: Invalid result type from {declared}()", err.getvalue())


class NotRouted(unittest.TestCase):
    def test_python_set_checked_of_a_check_box_is_not_reached_by_qt(self):
        class Check(QCheckBox):
            def setChecked(self, on):
                self.seen.append(("setChecked", on))
            def setState(self, s):
                self.seen.append(("setState", s))
                QCheckBox.setState(self, s)
            def focusInEvent(self, e):
                self.seen.append("focusInEvent")
        src = QPushButton(None)
        src.setToggleButton(1)
        c = Check(None)
        c.seen = []
        QObject.connect(src, "2toggled(bool)", c, "1setChecked(bool)")
        src.setOn(1)
        self.assertEqual(c.seen, [("setState", 2)])
        self.assertEqual(c.state(), 2)

    def test_python_slots_of_push_and_radio_buttons_are_reached(self):
        class Push(QPushButton):
            def setOn(self, on):
                self.seen.append(on)
            def setDefault(self, on):
                self.seen.append(("default", on))
                return 1
        class Radio(QRadioButton):
            def setChecked(self, on):
                self.seen.append(on)
                QRadioButton.setChecked(self, on)
        src = QPushButton(None)
        src.setToggleButton(1)
        p, r = Push(None), Radio(None)
        p.seen, r.seen = [], []
        QObject.connect(src, "2toggled(bool)", p, "1setOn(bool)")
        QObject.connect(src, "2toggled(bool)", r, "1setChecked(bool)")
        QObject.connect(src, "2toggled(bool)", p, "1setDefault(bool)")
        with stderr() as err:
            src.setOn(1)
        self.assertEqual((p.seen, r.seen, r.isChecked()), ([1, ("default", 1)], [1], True))
        self.assertIn("TypeError: Invalid result type from QPushButton.setDefault()", err.getvalue())


def main(argv):
    qthost_test.run(argv)
