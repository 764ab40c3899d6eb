"""Qt 3's slots and signals of every widget and object class, connected by
their signature strings as Qt 3 code connects them: per class, each signal
connects to a Qt slot and each slot is reached from a Qt signal carrying its
arguments. A few connections are followed through (a reimplementation in
Python reached, an Edit menu wired to a text edit's slots and driven with real
keys, with and without a window manager)."""
import os
import re
import subprocess
import unittest

import qthost_test
import userinput
from qtgui import pause, viewable, wait_for
from qt import *

app = QApplication(["qt_slots"])

HERE = os.path.dirname(os.path.abspath(__file__))
ROW = re.compile(r"^(\w+)\s+(signal|slot)\s+(\w+\(.*?\))\s*(\w+)?\s*$")


def read_members():
    """The rows of members.table: {class: [(kind, signature, note)]}."""
    members = {}
    with open(os.path.join(HERE, "members.table")) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = ROW.match(line)
            assert m, "bad row: " + line
            members.setdefault(m.group(1), []).append((m.group(2), m.group(3), m.group(4)))
    return members


def read_bases():
    """Each class's wrapped bases, from the binding's class table."""
    bases = {}
    with open(os.path.join(HERE, "..", "..", "qt", "classes.table")) as f:
        for line in f:
            parts = line.split()
            if not parts or parts[0].startswith("#"):
                continue
            bases[parts[1]] = parts[3:] if len(parts) > 2 and parts[2] == ":" else []
    return bases


MEMBERS = read_members()
BASES = read_bases()


def rows_of(cls):
    """The rows of `cls` and of every class it derives from."""
    rows = list(MEMBERS.get(cls, []))
    for base in BASES.get(cls, []):
        rows += rows_of(base)
    return rows


def arguments(signature):
    inner = signature[signature.index("(") + 1:signature.rindex(")")]
    return tuple(a.strip() for a in inner.split(",")) if inner else ()


# How to make one of each QObject class under the window `w` (a main window).
MAKERS = {
    "QObject": lambda w: QObject(w),
    "QApplication": lambda w: app,
    "QClipboard": lambda w: app.clipboard(),
    "QDesktopWidget": lambda w: app.desktop(),
    "QTimer": lambda w: QTimer(w),
    "QAccel": lambda w: QAccel(w),
    "QAction": lambda w: QAction(w),
    "QActionGroup": lambda w: QActionGroup(w),
    "QToolTipGroup": lambda w: QToolTipGroup(w),
    "QVBoxLayout": lambda w: QVBoxLayout(QWidget(w)),
    "QGridLayout": lambda w: QGridLayout(QWidget(w)),
    "QWidget": lambda w: QWidget(w),
    "QFrame": lambda w: QFrame(w),
    "QHBox": lambda w: QHBox(w),
    "QVBox": lambda w: QVBox(w),
    "QGroupBox": lambda w: QGroupBox(w),
    "QButtonGroup": lambda w: QButtonGroup(w),
    "QPushButton": lambda w: QPushButton(w),
    "QCheckBox": lambda w: QCheckBox(w),
    "QRadioButton": lambda w: QRadioButton(w),
    "QToolButton": lambda w: QToolButton(w),
    "QLabel": lambda w: QLabel(w),
    "QLineEdit": lambda w: QLineEdit(w),
    "QSpinBox": lambda w: QSpinBox(w),
    "QSlider": lambda w: QSlider(w),
    "QProgressBar": lambda w: QProgressBar(w),
    "QComboBox": lambda w: QComboBox(w),
    "QSplitter": lambda w: QSplitter(w),
    "QWidgetStack": lambda w: QWidgetStack(w),
    "QStatusBar": lambda w: QStatusBar(w),
    "QTabBar": lambda w: QTabBar(w),
    "QTabWidget": lambda w: QTabWidget(w),
    "QDialog": lambda w: QDialog(w),
    "QTabDialog": lambda w: QTabDialog(w),
    "QWizard": lambda w: QWizard(w),
    "QFileDialog": lambda w: QFileDialog(),
    "QMainWindow": lambda w: QMainWindow(w),
    "QMenuBar": lambda w: QMenuBar(w),
    "QPopupMenu": lambda w: QPopupMenu(w),
    "QDockWindow": lambda w: QDockWindow(),
    "QToolBar": lambda w: QToolBar(w),
    "QScrollView": lambda w: QScrollView(w),
    "QListBox": lambda w: QListBox(w),
    "QListView": lambda w: QListView(w),
    "QHeader": lambda w: QHeader(w),
    "QTextEdit": lambda w: QTextEdit(w),
    "QTextBrowser": lambda w: QTextBrowser(w),
}


class SlotsAndSignals(unittest.TestCase):
    """Each row of the table connects, on an object of its class and of
    each class derived from it, made inside a main window."""

    @classmethod
    def setUpClass(cls):
        cls.w = w = QMainWindow()
        cls.sink = QLabel(w)  # every signal may reach a slot without arguments
        cls.probe = QObject(w)  # carries the Python signal of the last resort
        text, dock = QTextEdit(w), QDockWindow()
        cls.keep = [dock]
        # Qt signals that carry each argument list a slot of the table takes
        # (a slot may take fewer arguments than the signal carries).
        cls.sources = [
            (QPushButton(w), "clicked()"), (QPushButton(w), "toggled(bool)"),
            (QSpinBox(w), "valueChanged(int)"), (QScrollView(w), "contentsMoving(int,int)"),
            (QHeader(w), "sizeChange(int,int,int)"), (QLineEdit(w), "textChanged(const QString&)"),
            (QTabWidget(w), "currentChanged(QWidget*)"), (text, "currentFontChanged(const QFont&)"),
            (text, "currentColorChanged(const QColor&)"), (dock, "orientationChanged(Orientation)"),
        ]
        # Then every other signal of the table, on an object of its class.
        for name, rows in MEMBERS.items():
            signals = [sig for kind, sig, note in rows if kind == "signal" and note not in ("absent", "unreachable")]
            if signals and name in MAKERS:
                sender = MAKERS[name](w)
                cls.sources += [(sender, sig) for sig in signals]

    def source_for(self, slot):
        want = arguments(slot)
        for sender, signal in self.sources:
            if arguments(signal)[:len(want)] == want:
                return sender, signal
        return None

    def check_slot(self, obj, slot):
        # Where a Qt signal carries the slot's arguments, Qt's own connect
        # decides, by the signature's spelling as Qt 3 wrote it.
        source = self.source_for(slot)
        if source:
            sender, signal = source
            self.assertTrue(QObject.connect(sender, "2" + signal, obj, "1" + slot))
            self.assertTrue(QObject.disconnect(sender, "2" + signal, obj, "1" + slot))
        else:
            # No Qt signal carries these arguments: Qt 3 code reaches such a
            # slot from a Python signal, which calls the method by its name.
            self.assertTrue(QObject.connect(self.probe, "9probe", obj, "1" + slot))
            QObject.disconnect(self.probe, "9probe", obj, "1" + slot)

    def test_the_table_covers_every_qobject_class(self):
        objects = [c for c in BASES if self.is_qobject(c)]
        left = [c for c in objects if c not in MAKERS and c not in MEMBERS]
        # Made elsewhere or only through static functions; none has rows.
        self.assertEqual(sorted(left), sorted([
            "QBoxLayout", "QColorDialog", "QDragObject", "QFontDialog", "QHBoxLayout", "QLayout",
            "QMessageBox", "QStoredDrag", "QStyleSheet", "QTextDrag", "QTranslator", "QUriDrag",
            "QValidator", "TrayIcon"]))

    def is_qobject(self, cls):
        return cls == "QObject" or any(self.is_qobject(b) for b in BASES.get(cls, []))

    def test_every_qt3_slot_and_signal_connects(self):
        for name, make in MAKERS.items():
            obj = make(self.w)
            for kind, signature, note in rows_of(name):
                with self.subTest(cls=name, member=kind + " " + signature):
                    if note in ("absent", "unreachable"):
                        self.skipTest(note)
                    if kind == "slot":
                        self.check_slot(obj, signature)
                    else:
                        self.assertTrue(QObject.connect(obj, "2" + signature, self.sink, "1clear()"))
                        self.assertTrue(QObject.disconnect(obj, "2" + signature, self.sink, "1clear()"))

    def test_qt_pairs_a_signal_and_slot_by_their_qt3_argument_types(self):
        w = self.w
        spin, tabs, text, other = QSpinBox(w), QTabWidget(w), QTextEdit(w), QTextEdit(w)
        line, wizard = QLineEdit(w), QWizard(w)
        rows = [
            # (sender, signal, receiver, slot, connects)
            (text, "currentVerticalAlignmentChanged(VerticalAlignment)", other,
             "setVerticalAlignment(VerticalAlignment)", True),
            # an int is no enumeration value: Qt 3 refused these
            (spin, "valueChanged(int)", line, "setEchoMode(EchoMode)", False),
            (spin, "valueChanged(int)", line, "setEchoMode(int)", False),
            (spin, "valueChanged(int)", text, "setVerticalAlignment(int)", False),
            (spin, "valueChanged(int)", text, "setWordWrap(int)", False),
            (spin, "valueChanged(int)", text, "setWrapPolicy(int)", False),
            (spin, "valueChanged(int)", text, "setTextFormat(int)", False),
            (spin, "valueChanged(int)", text, "doKeyboardAction(int)", False),
            # the wizard's showPage is a virtual function, not a slot
            (tabs, "currentChanged(QWidget*)", wizard, "showPage(QWidget*)", False),
        ]
        for sender, signal, receiver, slot, connects in rows:
            with self.subTest(signal=signal, slot=slot):
                self.assertIs(QObject.connect(sender, "2" + signal, receiver, "1" + slot), connects)
                QObject.disconnect(sender, "2" + signal, receiver, "1" + slot)

    def test_a_connection_runs_the_slot_and_reaches_a_reimplementation(self):
        class Editor(QTextEdit):
            cleared = 0

            def clear(self):
                self.cleared += 1
                QTextEdit.clear(self)

        w = self.w
        line, spin = QLineEdit(w), QSpinBox(w)
        edit, widget, progress, editor = QTextEdit(w), QWidget(w), QProgressBar(w), Editor(w)
        editor.setText("old")
        pages = QTabDialog(w)
        first, second = QWidget(pages), QWidget(pages)
        pages.addTab(first, "First")
        pages.addTab(second, "Second")
        dialog, opener = QDialog(w), QSpinBox(w)

        def open_modal():
            # The slot runs the dialog's modal loop; a timer accepts it.
            QTimer.singleShot(50, dialog, "1accept()")
            opener.setValue(5)
        rows = [
            # (name, sender, signal, receiver, slot, input, what the receiver shows, expected)
            ("text edit setText", line, "textChanged(const QString&)", edit, "setText(const QString&)",
             lambda: line.setText("typed"), lambda: str(edit.text()), "typed"),
            ("widget setCaption", line, "textChanged(const QString&)", widget, "setCaption(const QString&)",
             lambda: line.setText("title"), lambda: str(widget.caption()), "title"),
            ("progress bar setProgress", spin, "valueChanged(int)", progress, "setProgress(int)",
             lambda: spin.setValue(7), lambda: progress.progress(), 7),
            ("reimplemented clear", spin, "valueChanged(int)", editor, "clear()",
             lambda: spin.setValue(8), lambda: (editor.cleared, str(editor.text())), (1, "")),
            ("tab dialog's page label", pages, "selected(const QString&)", line, "setText(const QString&)",
             lambda: pages.showPage(second), lambda: str(line.text()), "Second"),
            ("dialog exec", opener, "valueChanged(int)", dialog, "exec()",
             open_modal, lambda: (dialog.result(), dialog.isVisible()), (QDialog.Accepted, False)),
        ]
        for name, sender, signal, receiver, slot, act, shown, expected in rows:
            with self.subTest(name):
                self.assertTrue(QObject.connect(sender, "2" + signal, receiver, "1" + slot))
                act()
                self.assertEqual(shown(), expected)
                QObject.disconnect(sender, "2" + signal, receiver, "1" + slot)


class EditMenu(unittest.TestCase):
    """A text edit in a main window whose Edit menu's actions are connected
    to the editor's slots; the menu is opened and chosen from with keys."""

    @classmethod
    def setUpClass(cls):
        cls.w = w = QMainWindow()
        w.setCaption("qt_slots")
        central = QWidget(w)
        box = QVBoxLayout(central)
        cls.line = QLineEdit(central)
        cls.text = QTextEdit(central)
        box.addWidget(cls.line)
        box.addWidget(cls.text)
        w.setCentralWidget(central)
        menu = QPopupMenu(w)
        w.menuBar().insertItem("&Edit", menu)
        cls.actions = []
        for label, slot in (("&Undo", "undo()"), ("&Redo", "redo()"), ("Cu&t", "cut()"), ("&Copy", "copy()"),
                            ("&Paste", "paste()"), ("Select &All", "selectAll()"), ("C&lear", "clear()")):
            a = QAction(w)
            a.setMenuText(label)
            a.addTo(menu)
            cls.actions.append((a, QObject.connect(a, "2activated()", cls.text, "1" + slot)))
        w.resize(400, 300)
        app.setMainWidget(w)
        w.show()
        wait_for(lambda: w.isVisible() and viewable(w), 10)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(int(w.winId()))],
                       stderr=subprocess.DEVNULL, timeout=10)
        pause(0.5)

    @classmethod
    def tearDownClass(cls):
        cls.w.hide()  # out of the way of the next window's clicks

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], check=True, timeout=20)
        pause(0.2)

    def test_each_entry_runs_its_slot(self):
        self.assertEqual([connected for a, connected in self.actions], [True] * 7)
        p = self.text.viewport().mapToGlobal(QPoint(20, 10))
        self.xdo("mousemove", "--sync", str(p.x()), str(p.y()))
        self.xdo("click", "1")
        self.xdo("type", "--delay", "30", "hello")
        steps = [
            # (menu entry's key, the text afterwards)
            ("a", "hello"),  # Select All: what the next entry removes
            ("t", ""),  # Cut
            ("p", "hello"),  # Paste
            ("u", ""),  # Undo
            ("r", "hello"),  # Redo
            ("a", "hello"),
            ("c", "hello"),  # Copy
            ("l", ""),  # Clear
            ("p", "hello"),  # what Copy put on the clipboard
        ]
        for key, after in steps:
            with self.subTest(key=key, after=after):
                self.xdo("key", "alt+e")
                self.xdo("key", key)
                self.assertEqual(str(self.text.text()), after)


class Counter:
    """Counts a Qt signal natively (each emission steps a spin box), for
    signals whose arguments no Python slot takes."""

    def __init__(self, parent, sender, signal):
        self.spin = QSpinBox(0, 1000, 1, parent)
        self.spin.hide()
        self.connected = QObject.connect(sender, "2" + signal, self.spin, "1stepUp()")

    def reset(self):
        self.spin.setValue(0)

    def __int__(self):
        return self.spin.value()


class RaisedByUsers(unittest.TestCase):
    """Signals and slots driven by real input in a main window: a line edit
    beside a text edit, a list box with buttons wired to its slots, a slider
    stepped by buttons, a widget stack raised from a spin box."""

    @classmethod
    def setUpClass(cls):
        cls.w = w = QMainWindow()
        w.setCaption("qt_slots input")
        central = QWidget(w)
        grid = QGridLayout(central)
        cls.line = QLineEdit(central)
        cls.text = QTextEdit(central)
        cls.list = QListBox(central)
        cls.list.setSelectionMode(QListBox.Multi)
        for i in range(60):
            cls.list.insertItem("item %d" % i)
        cls.all = QCheckBox("All", central)
        cls.invert, cls.clear = QPushButton("Invert", central), QPushButton("Clear", central)
        cls.slider = QSlider(0, 100, 10, 0, Qt.Horizontal, central)
        cls.step, cls.back = QPushButton("Step", central), QPushButton("Back", central)
        cls.pages = QSpinBox(0, 2, 1, central)
        cls.stack = QWidgetStack(central)
        cls.page = [QLabel("page %d" % i, cls.stack) for i in range(3)]
        for i, p in enumerate(cls.page):
            cls.stack.addWidget(p, i)
        for row, widgets in enumerate([(cls.line, cls.text), (cls.list, cls.all, cls.invert, cls.clear),
                                       (cls.slider, cls.step, cls.back), (cls.pages, cls.stack)]):
            for col, x in enumerate(widgets):
                grid.addWidget(x, row, col)
        wired = [
            QObject.connect(cls.all, "2toggled(bool)", cls.list, "1selectAll(bool)"),
            QObject.connect(cls.invert, "2clicked()", cls.list, "1invertSelection()"),
            QObject.connect(cls.clear, "2clicked()", cls.list, "1clear()"),
            QObject.connect(cls.step, "2clicked()", cls.slider, "1addStep()"),
            QObject.connect(cls.back, "2clicked()", cls.slider, "1subtractStep()"),
            QObject.connect(cls.pages, "2valueChanged(int)", cls.stack, "1raiseWidget(int)"),
        ]
        cls.seen = []
        cls.slots = []  # connections hold Python slots weakly
        for sender, signal in [(cls.line, "lostFocus()"), (cls.list, "selectionChanged()"),
                               (cls.slider, "valueChanged(int)"), (cls.stack, "aboutToShow(int)"),
                               (cls.stack, "aboutToShow(QWidget*)"), (cls.text, "modificationChanged(bool)"),
                               (cls.text, "currentAlignmentChanged(int)"), (cls.list, "contentsMoving(int,int)")]:
            slot = (lambda *a, name=signal: cls.seen.append((name,) + a))
            cls.slots.append(slot)
            if "(int,int)" not in signal:
                wired.append(QObject.connect(sender, "2" + signal, slot))
        cls.moves = Counter(central, cls.text, "cursorPositionChanged(int,int)")
        cls.colours = Counter(central, cls.text, "currentColorChanged(const QColor&)")
        cls.scrolls = Counter(central, cls.list, "contentsMoving(int,int)")
        # What the two-int and colour signals carried, shown by slots that take them.
        cls.where = QScrollView(central)
        cls.where.hide()
        wired.append(QObject.connect(cls.text, "2cursorPositionChanged(int,int)", cls.where, "1resizeContents(int,int)"))
        cls.ink = QTextEdit(central)
        cls.ink.hide()
        wired.append(QObject.connect(cls.text, "2currentColorChanged(const QColor&)", cls.ink, "1setColor(const QColor&)"))
        wired += [c.connected for c in (cls.moves, cls.colours, cls.scrolls)]
        cls.wired = wired
        w.setCentralWidget(central)
        w.resize(700, 480)
        app.setMainWidget(w)
        w.show()
        wait_for(lambda: w.isVisible() and viewable(w), 10)
        userinput.activate(w)
        pause(0.3)

    @classmethod
    def tearDownClass(cls):
        cls.w.hide()  # out of the way of the next window's clicks

    def setUp(self):
        del self.seen[:]

    def test_every_connection_is_made(self):
        self.assertEqual(self.wired, [True] * len(self.wired))

    def names(self):
        return [e[0] for e in self.seen]

    def test_leaving_a_line_edit_for_a_text_edit_emits_lost_focus_once(self):
        userinput.click(self.line)
        pause(0.2)
        del self.seen[:]
        userinput.click(self.text)
        pause(0.2)
        self.assertEqual(self.names().count("lostFocus()"), 1)

    def test_list_box_slots_from_buttons(self):
        box = self.list
        rows = [
            # (what the user clicks, items selected after, selectionChanged() seen)
            ("All", 60, 1),
            ("Invert", 0, 1),
            ("Invert", 60, 1),
        ]
        for button, selected, changes in rows:
            with self.subTest(button=button, selected=selected):
                del self.seen[:]
                userinput.click({"All": self.all, "Invert": self.invert}[button])
                pause(0.2)
                self.assertEqual(sum(box.isSelected(i) for i in range(box.count())), selected)
                self.assertEqual(self.names().count("selectionChanged()"), changes)
        userinput.click(self.clear)
        pause(0.2)
        self.assertEqual(box.count(), 0)

    def test_slider_steps_a_page_from_buttons(self):
        self.slider.setValue(0)
        del self.seen[:]
        for button, value in ((self.step, 10), (self.step, 20), (self.back, 10)):
            with self.subTest(value=value):
                del self.seen[:]
                userinput.click(button)
                pause(0.2)
                self.assertEqual(self.slider.value(), value)
                self.assertEqual([e for e in self.seen if e[0] == "valueChanged(int)"], [("valueChanged(int)", value)])

    def test_widget_stack_raise_tells_before_it_shows(self):
        userinput.click(self.pages)
        for key, page in (("Up", 1), ("Up", 2), ("Down", 1)):
            with self.subTest(key=key, page=page):
                del self.seen[:]
                userinput.keys(key)
                pause(0.2)
                shows = [e for e in self.seen if e[0].startswith("aboutToShow")]
                self.assertEqual(len(shows), 2, self.seen)
                self.assertEqual(shows[0], ("aboutToShow(int)", page))
                self.assertIs(shows[1][1], self.page[page])
                self.assertIs(self.stack.visibleWidget(), self.page[page])

    def test_text_edit_cursor_moves(self):
        t = self.text
        t.setText('<p align="center"><font color="#ff0000">red</font></p><p>plain</p>')
        t.setModified(False)
        userinput.click(t, 8, 8)
        userinput.keys("ctrl+Home")
        pause(0.2)
        rows = [
            # (key, cursor (para, index) after, cursor moves, colour changes, alignment changes)
            ("Right", (0, 1), 1, 0, 0),
            ("End", (0, 3), 1, 0, 0),
            ("Right", (1, 0), 1, 1, 1),  # out of the red, centred paragraph
            ("End", (1, 5), 1, 0, 0),
        ]
        for key, where, moves, colours, aligns in rows:
            with self.subTest(key=key):
                del self.seen[:]
                self.moves.reset()
                self.colours.reset()
                userinput.keys(key)
                pause(0.2)
                self.assertEqual((int(self.moves), int(self.colours)), (moves, colours))
                self.assertEqual((self.where.contentsWidth(), self.where.contentsHeight()), where)
                self.assertEqual(self.names().count("currentAlignmentChanged(int)"), aligns)
        rgb = lambda c: (c.red(), c.green(), c.blue())
        self.assertEqual(rgb(self.ink.color()), rgb(t.color()))  # the colour the signal carried
        del self.seen[:]
        userinput.keys("x", "y")
        pause(0.2)
        self.assertEqual([e for e in self.seen if e[0] == "modificationChanged(bool)"],
                         [("modificationChanged(bool)", 1)])

    def test_scrolling_a_list_box_tells_once_per_move(self):
        box = self.list
        if box.count() == 0:
            for i in range(60):
                box.insertItem("item %d" % i)
        box.setCurrentItem(0)
        box.setContentsPos(0, 0)
        userinput.click(box, 20, 10)
        self.scrolls.reset()
        userinput.keys("End")
        pause(0.2)
        self.assertEqual(int(self.scrolls), 1)
        self.assertGreater(box.contentsY(), 0)


class WithoutWindowManager(unittest.TestCase):
    def test_the_edit_menu_without_a_window_manager(self):
        r = qthost_test.run_without_window_manager(os.path.dirname(os.path.abspath(__file__)), ["EditMenu"])
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_user_raised_signals_without_a_window_manager(self):
        r = qthost_test.run_without_window_manager(HERE, ["RaisedByUsers"])
        self.assertEqual(r.returncode, 0, r.stderr)


def main(argv):
    return qthost_test.run(argv)
