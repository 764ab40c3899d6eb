"""Qt 3's slots and signals of every widget and object class, connected by
their signature strings as Qt 3 code connects them: per class, each signal
connects to a Qt slot and each slot is reached from a Qt signal carrying its
arguments. A few connections are followed through (a reimplementation in
Python reached, an Edit menu wired to a text edit's slots and driven with real
keys, with and without a window manager)."""
import os
import subprocess
import unittest

import qthost_test
from qtgui import pause, wait_for
from qt import *

app = QApplication(["qt_slots"])

ITEM_SIGNALS_LB = [
    "highlighted(int)", "highlighted(QListBoxItem*)", "highlighted(const QString&)",
    "selected(int)", "selected(QListBoxItem*)", "selected(const QString&)",
    "selectionChanged()", "selectionChanged(QListBoxItem*)", "currentChanged(QListBoxItem*)",
    "clicked(QListBoxItem*)", "clicked(QListBoxItem*,const QPoint&)",
    "pressed(QListBoxItem*)", "pressed(QListBoxItem*,const QPoint&)",
    "doubleClicked(QListBoxItem*)", "returnPressed(QListBoxItem*)",
    "rightButtonClicked(QListBoxItem*,const QPoint&)", "rightButtonPressed(QListBoxItem*,const QPoint&)",
    "mouseButtonPressed(int,QListBoxItem*,const QPoint&)", "mouseButtonClicked(int,QListBoxItem*,const QPoint&)",
    "contextMenuRequested(QListBoxItem*,const QPoint&)", "onItem(QListBoxItem*)", "onViewport()",
]
ITEM_SIGNALS_LV = [
    "selectionChanged()", "selectionChanged(QListViewItem*)", "currentChanged(QListViewItem*)",
    "clicked(QListViewItem*)", "clicked(QListViewItem*,const QPoint&,int)",
    "pressed(QListViewItem*)", "pressed(QListViewItem*,const QPoint&,int)",
    "doubleClicked(QListViewItem*)", "returnPressed(QListViewItem*)", "spacePressed(QListViewItem*)",
    "rightButtonClicked(QListViewItem*,const QPoint&,int)", "rightButtonPressed(QListViewItem*,const QPoint&,int)",
    "mouseButtonPressed(int,QListViewItem*,const QPoint&,int)",
    "mouseButtonClicked(int,QListViewItem*,const QPoint&,int)",
    "contextMenuRequested(QListViewItem*,const QPoint&,int)", "onItem(QListViewItem*)", "onViewport()",
    "expanded(QListViewItem*)", "collapsed(QListViewItem*)",
    "itemRenamed(QListViewItem*,int,const QString&)", "itemRenamed(QListViewItem*,int)",
]
WIDGET_SLOTS = [
    "setEnabled(bool)", "setDisabled(bool)", "setCaption(const QString&)", "setMouseTracking(bool)",
    "setFocus()", "clearFocus()", "setUpdatesEnabled(bool)", "update()", "repaint()", "show()", "hide()",
    "showMinimized()", "showMaximized()", "showNormal()", "polish()", "close()", "raise()", "lower()",
    "move(int,int)", "resize(int,int)", "adjustSize()",
]
BUTTON_SIGNALS = ["pressed()", "released()", "clicked()", "toggled(bool)", "stateChanged(int)"]
TEXT_EDIT_SLOTS = [
    "scrollToAnchor(const QString&)", "setLinkUnderline(bool)", "copy()", "append(const QString&)",
    "setText(const QString&)", "selectAll()", "selectAll(bool)", "setReadOnly(bool)", "undo()", "redo()",
    "cut()", "paste()", "clear()", "del()", "indent()", "setItalic(bool)", "setBold(bool)",
    "setUnderline(bool)", "setFamily(const QString&)", "setPointSize(int)", "setFont(const QFont&)",
    "setAlignment(int)", "setCursorPosition(int,int)", "setModified()", "setModified(bool)",
    "resetFormat()", "setUndoDepth(int)", "ensureCursorVisible()", "setCurrentFont(const QFont&)",
    "setOverwriteMode(bool)", "insert(const QString&)", "setUndoRedoEnabled(bool)",
]
TEXT_EDIT_SIGNALS = ["textChanged()", "selectionChanged()", "copyAvailable(bool)", "undoAvailable(bool)",
                     "redoAvailable(bool)", "currentFontChanged(const QFont&)", "returnPressed()"]
SCROLL_VIEW_SLOTS = ["resizeContents(int,int)", "scrollBy(int,int)", "setContentsPos(int,int)",
                     "ensureVisible(int,int)", "center(int,int)", "updateScrollBars()", "setEnabled(bool)"]

# (class, how to make one under the window `w`, its Qt 3 slots, its Qt 3 signals)
CLASSES = [
    ("QWidget", lambda w: QWidget(w), WIDGET_SLOTS, ["destroyed()"]),
    ("QLabel", lambda w: QLabel(w), ["setText(const QString&)", "setNum(int)", "clear()"], []),
    ("QButton", lambda w: QPushButton(w), ["animateClick()", "toggle()"], BUTTON_SIGNALS),
    ("QPushButton", lambda w: QPushButton(w), ["setOn(bool)", "toggle()"], BUTTON_SIGNALS),
    ("QCheckBox", lambda w: QCheckBox(w), ["setChecked(bool)"], BUTTON_SIGNALS),
    ("QRadioButton", lambda w: QRadioButton(w), ["setChecked(bool)"], BUTTON_SIGNALS),
    ("QToolButton", lambda w: QToolButton(w),
     ["setOn(bool)", "toggle()", "setToggleButton(bool)", "setTextLabel(const QString&)"], BUTTON_SIGNALS),
    ("QButtonGroup", lambda w: QButtonGroup(w), [], ["pressed(int)", "released(int)", "clicked(int)"]),
    ("QLineEdit", lambda w: QLineEdit(w),
     ["setText(const QString&)", "selectAll()", "deselect()", "clearValidator()", "insert(const QString&)",
      "clear()", "undo()", "redo()", "setMaxLength(int)", "setReadOnly(bool)", "setSelection(int,int)",
      "setCursorPosition(int)", "setAlignment(int)", "cut()", "copy()", "paste()", "setDragEnabled(bool)"],
     ["textChanged(const QString&)", "returnPressed()", "selectionChanged()"]),
    ("QSpinBox", lambda w: QSpinBox(w),
     ["setValue(int)", "setPrefix(const QString&)", "setSuffix(const QString&)", "stepUp()", "stepDown()",
      "setEnabled(bool)", "selectAll()"],
     ["valueChanged(int)", "valueChanged(const QString&)"]),
    ("QSlider", lambda w: QSlider(w), ["setValue(int)", "addStep()", "subtractStep()"],
     ["valueChanged(int)", "sliderPressed()", "sliderMoved(int)", "sliderReleased()"]),
    ("QProgressBar", lambda w: QProgressBar(w), ["reset()", "setTotalSteps(int)", "setProgress(int)"], []),
    ("QComboBox", lambda w: QComboBox(w), ["clear()", "clearEdit()", "setEditText(const QString&)"],
     ["activated(int)", "activated(const QString&)", "highlighted(int)", "highlighted(const QString&)",
      "textChanged(const QString&)"]),
    ("QAction", lambda w: QAction(w), ["setEnabled(bool)", "setOn(bool)", "toggle()"],
     ["activated()", "toggled(bool)"]),
    ("QActionGroup", lambda w: QActionGroup(w), [], ["selected(QAction*)"]),
    ("QAccel", lambda w: QAccel(w), [], ["activated(int)"]),
    ("QToolTipGroup", lambda w: QToolTipGroup(w), ["setEnabled(bool)"], ["showTip(const QString&)", "removeTip()"]),
    ("QWidgetStack", lambda w: QWidgetStack(w), ["raiseWidget(int)", "raiseWidget(QWidget*)"], []),
    ("QStatusBar", lambda w: QStatusBar(w), ["message(const QString&)", "clear()"], []),
    ("QTabBar", lambda w: QTabBar(w), ["setCurrentTab(int)"], ["selected(int)"]),
    ("QTabWidget", lambda w: QTabWidget(w), ["setCurrentPage(int)", "showPage(QWidget*)", "removePage(QWidget*)"],
     ["currentChanged(QWidget*)"]),
    ("QDialog", lambda w: QDialog(w), ["done(int)", "accept()", "reject()", "showExtension(bool)"], []),
    ("QTabDialog", lambda w: QTabDialog(w), [],
     ["aboutToShow()", "applyButtonPressed()", "cancelButtonPressed()", "defaultButtonPressed()",
      "helpButtonPressed()", "currentChanged(QWidget*)"]),
    ("QWizard", lambda w: QWizard(w), ["showPage(QWidget*)", "back()", "next()", "help()"],
     ["helpClicked()", "selected(const QString&)"]),
    ("QMainWindow", lambda w: QMainWindow(w), ["setDockWindowsMovable(bool)", "setToolBarsMovable(bool)", "customize()"], []),
    ("QMenuBar", lambda w: QMenuBar(w), [], ["activated(int)", "highlighted(int)"]),
    ("QPopupMenu", lambda w: QPopupMenu(w), [], ["activated(int)", "highlighted(int)", "aboutToShow()", "aboutToHide()"]),
    ("QScrollView", lambda w: QScrollView(w), SCROLL_VIEW_SLOTS, []),
    ("QListBox", lambda w: QListBox(w), ["clearSelection()", "ensureCurrentVisible()"] + SCROLL_VIEW_SLOTS,
     ITEM_SIGNALS_LB),
    ("QListView", lambda w: QListView(w),
     ["clear()", "invertSelection()", "selectAll(bool)", "triggerUpdate()"] + SCROLL_VIEW_SLOTS, ITEM_SIGNALS_LV),
    ("QHeader", lambda w: QHeader(w), ["setOffset(int)", "setUpdatesEnabled(bool)"],
     ["clicked(int)", "pressed(int)", "released(int)", "sizeChange(int,int,int)", "indexChange(int,int,int)",
      "sectionClicked(int)", "moved(int,int)", "sectionHandleDoubleClicked(int)"]),
    ("QTextEdit", lambda w: QTextEdit(w), TEXT_EDIT_SLOTS + SCROLL_VIEW_SLOTS, TEXT_EDIT_SIGNALS),
    ("QTextBrowser", lambda w: QTextBrowser(w),
     ["setSource(const QString&)", "backward()", "forward()", "home()", "reload()"] + TEXT_EDIT_SLOTS,
     TEXT_EDIT_SIGNALS + ["backwardAvailable(bool)", "forwardAvailable(bool)", "highlighted(const QString&)",
                          "linkClicked(const QString&)", "sourceChanged(const QString&)"]),
    ("QApplication", lambda w: app, ["quit()", "closeAllWindows()"],
     ["lastWindowClosed()", "aboutToQuit()", "guiThreadAwake()"]),
]


def arguments(signature):
    inner = signature[signature.index("(") + 1:-1]
    return tuple(a.strip() for a in inner.split(",")) if inner else ()


class SlotsAndSignals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.w = QWidget()
        w = cls.w
        cls.sink = QLabel(w)  # every signal may reach a slot without arguments
        header = QHeader(w)
        # Qt signals that carry each argument list a slot above takes (a
        # slot may take fewer arguments than the signal carries).
        cls.sources = [
            (QPushButton(w), "clicked()"), (QPushButton(w), "toggled(bool)"),
            (QSpinBox(w), "valueChanged(int)"), (header, "sizeChange(int,int,int)"),
            (QLineEdit(w), "textChanged(const QString&)"), (QTabWidget(w), "currentChanged(QWidget*)"),
            (QTextEdit(w), "currentFontChanged(const QFont&)"),
        ]

    def source_for(self, slot):
        want = arguments(slot)
        for sender, signal in self.sources:
            if arguments(signal)[:len(want)] == want:
                return sender, signal
        self.fail("no signal carries the arguments of " + slot)

    def test_every_qt3_slot_and_signal_connects(self):
        for name, make, slots, signals in CLASSES:
            obj = make(self.w)
            for slot in slots:
                with self.subTest(cls=name, slot=slot):
                    sender, signal = self.source_for(slot)
                    self.assertTrue(QObject.connect(sender, "2" + signal, obj, "1" + slot))
                    self.assertTrue(QObject.disconnect(sender, "2" + signal, obj, "1" + slot))
            for signal in signals:
                with self.subTest(cls=name, signal=signal):
                    self.assertTrue(QObject.connect(obj, "2" + signal, self.sink, "1clear()"))
                    self.assertTrue(QObject.disconnect(obj, "2" + signal, self.sink, "1clear()"))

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
        wait_for(lambda: w.isVisible(), 10)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(int(w.winId()))],
                       stderr=subprocess.DEVNULL, timeout=10)
        pause(0.5)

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


class WithoutWindowManager(unittest.TestCase):
    def test_the_edit_menu_without_a_window_manager(self):
        r = qthost_test.run_without_window_manager(os.path.dirname(os.path.abspath(__file__)), ["EditMenu"])
        self.assertEqual(r.returncode, 0, r.stderr)


def main(argv):
    return qthost_test.run(argv)
