"""QWidget's protected methods called through the class on widgets of every
widget class Python makes: each runs QWidget's own code (never the object's
class's handler, never a Python override), and None is refused. Run in the
sanitizer build too, where a cast to a class the object lacks is reported."""
import unittest

import qthost_test
from qthost_test import error
from qt import *

app = QApplication(["qt_protected"])

# (class, constructor arguments)
CLASSES = [
    (QWidget, ()),
    (QFrame, ()),
    (QLabel, ("label", None)),
    (QButton, ()),
    (QPushButton, ("push", None)),
    (QRadioButton, ("radio", None)),
    (QCheckBox, ("check", None)),
]

P = QPoint(3, 3)
# (method, the event or arguments it is given); each event is made afresh.
CALLS = [
    ("customEvent", lambda: (QCustomEvent(QEvent.User + 5),)),
    ("mousePressEvent", lambda: (QMouseEvent(QEvent.MouseButtonPress, P, Qt.LeftButton, 0),)),
    ("mouseReleaseEvent", lambda: (QMouseEvent(QEvent.MouseButtonRelease, P, Qt.LeftButton, Qt.LeftButton),)),
    ("mouseDoubleClickEvent", lambda: (QMouseEvent(QEvent.MouseButtonDblClick, P, Qt.LeftButton, 0),)),
    ("mouseMoveEvent", lambda: (QMouseEvent(QEvent.MouseMove, P, Qt.NoButton, 0),)),
    ("keyPressEvent", lambda: (QKeyEvent(QEvent.KeyPress, Qt.Key_Space, 32, 0, " "),)),
    ("keyReleaseEvent", lambda: (QKeyEvent(QEvent.KeyRelease, Qt.Key_Space, 32, 0, " "),)),
    ("enterEvent", lambda: (QEvent(QEvent.Enter),)),
    ("leaveEvent", lambda: (QEvent(QEvent.Leave),)),
    ("paintEvent", lambda: (QPaintEvent(QRect(0, 0, 10, 10)),)),
    ("moveEvent", lambda: (QMoveEvent(QPoint(1, 1), QPoint(0, 0)),)),
    ("resizeEvent", lambda: (QResizeEvent(QSize(20, 20), QSize(10, 10)),)),
    ("closeEvent", lambda: (QCloseEvent(),)),
    ("contextMenuEvent", lambda: (QContextMenuEvent(QContextMenuEvent.Mouse, P, 0),)),
    ("dragEnterEvent", lambda: (QDragEnterEvent(P),)),
    ("dragMoveEvent", lambda: (QDragMoveEvent(P),)),
    ("dragLeaveEvent", lambda: (QDragLeaveEvent(),)),
    ("dropEvent", lambda: (QDropEvent(P),)),
    ("showEvent", lambda: (QShowEvent(),)),
    ("hideEvent", lambda: (QHideEvent(),)),
    ("windowActivationChange", lambda: (False,)),
    ("focusNextPrevChild", lambda: (True,)),
    ("clearWState", lambda: (0,)),
    ("destroy", lambda: ()),
]
TAKES_EVENT = [name for name, args in CALLS if args() and not isinstance(args()[0], (bool, int))]


class ThroughTheClass(unittest.TestCase):
    def test_every_method_on_every_class(self):
        for cls, ctor in CLASSES:
            w = cls(*ctor)
            for name, args in CALLS:
                with self.subTest(cls=cls.__name__, method=name):
                    self.assertIsNone(error(lambda: getattr(QWidget, name)(w, *args())))
            # The widget is still whole afterwards: its class's public code runs.
            with self.subTest(cls=cls.__name__, method="afterwards"):
                w.resize(40, 20)
                w.show()
                app.processEvents()
                self.assertTrue(w.isVisible())
                w.hide()

    def test_none_is_refused(self):
        for cls, ctor in CLASSES:
            w = cls(*ctor)
            for name in TAKES_EVENT:
                with self.subTest(cls=cls.__name__, method=name):
                    self.assertEqual(error(lambda: getattr(QWidget, name)(w, None)),
                                     ("RuntimeError", "Cannot pass None as argument 1 in this call"))

    def test_results_are_qwidgets_own(self):
        # Qt's QWidget code: a close event is accepted, a press is ignored (it
        # is no pop-up), and focus moves between no children.
        for cls, ctor in CLASSES:
            w = cls(*ctor)
            with self.subTest(cls=cls.__name__):
                close = QCloseEvent()
                close.ignore()
                QWidget.closeEvent(w, close)
                self.assertTrue(close.isAccepted())
                press = QMouseEvent(QEvent.MouseButtonPress, P, Qt.LeftButton, 0)
                QWidget.mousePressEvent(w, press)
                self.assertFalse(press.isAccepted())
                self.assertFalse(QWidget.focusNextPrevChild(w, True))

    def test_buttons_are_not_pressed_by_qwidgets_handlers(self):
        # The button's own handlers would press it; QWidget's leave it alone.
        for cls, ctor in CLASSES[3:]:
            b = cls(*ctor)
            b.resize(60, 20)
            with self.subTest(cls=cls.__name__):
                QWidget.mousePressEvent(b, QMouseEvent(QEvent.MouseButtonPress, P, Qt.LeftButton, 0))
                QWidget.keyPressEvent(b, QKeyEvent(QEvent.KeyPress, Qt.Key_Space, 32, 0, " "))
                self.assertFalse(b.isDown())
                self.assertFalse(b.isOn())

    def test_python_overrides_are_not_reached(self):
        seen = []

        def subclass(base):
            class Sub(base):
                def mousePressEvent(self, e):
                    seen.append("mousePressEvent")

                def windowActivationChange(self, old):
                    seen.append("windowActivationChange")

                def destroy(self, w=True, s=True):
                    seen.append("destroy")
            return Sub

        for cls, ctor in CLASSES:
            w = subclass(cls)(*ctor)
            with self.subTest(cls=cls.__name__):
                QWidget.mousePressEvent(w, QMouseEvent(QEvent.MouseButtonPress, P, Qt.LeftButton, 0))
                QWidget.windowActivationChange(w, True)
                QWidget.destroy(w)
                self.assertEqual(seen, [])

    def test_destroying_a_window_with_native_children(self):
        # A window destroyed without its sub-windows still takes their
        # window system windows along; their widgets live on and go cleanly.
        for flags in [(True, False), (True, True), (False, True), (False, False)]:
            with self.subTest(flags=flags):
                top = QWidget()
                child = QWidget(top)
                child.winId()
                top.show()
                app.processEvents()
                QWidget.destroy(top, *flags)
                app.processEvents()
                self.assertNotEqual(int(child.winId()), 0)
                top.show()
                app.processEvents()
                del top, child

    def test_destroy_from_an_event_filter_while_the_window_goes(self):
        # Taking the window down sends it events; a filter that destroys it
        # again (and raises) must not take it down inside Qt's own destroy.
        class Filter(QObject):
            def eventFilter(self, o, e):
                o.destroy()
                raise ValueError("filter")
        for flags in [(True, True), (False, True)]:
            with self.subTest(flags=flags):
                view = QScrollView()
                f = Filter()
                view.installEventFilter(f)
                view.viewport().installEventFilter(f)
                view.show()
                app.processEvents()
                QWidget.destroy(view, *flags)
                view.resize(300, 200)
                app.processEvents()
                view.show()
                app.processEvents()
                del view
                app.processEvents()

    def test_a_window_made_a_child_leaves_its_window_behind(self):
        # A window with a window system window of its own, taken into a
        # layout or a wizard, and gone before any event: nothing of its old
        # window may be delivered after it.
        def by_layout(top, w):
            QVBoxLayout(QWidget(top)).addWidget(w)
        def by_wizard(top, w):
            top.addPage(w, "page")
        for name, host, take in (("layout", QWidget, by_layout), ("wizard", QWizard, by_wizard)):
            for kind in (QDialog, lambda p: QWidget(p, "w", 1)):
                with self.subTest(name, kind=kind):
                    top = host()
                    w = kind(top)
                    w.winId()
                    top.close()
                    take(top, w)
                    self.assertFalse(w.isTopLevel())
                    del top, w
                    for _ in range(5):
                        app.processEvents()


class ThroughABaseClass(unittest.TestCase):
    """A protected method of any class, called through that class on an
    object Python made as a class built on it, runs that class's code; on an
    object Qt made it is refused."""

    def test_base_class_code_on_derived_objects(self):
        view = QListView()
        view.addColumn("c")
        box = QListBox()
        window = QMainWindow()
        press = lambda: QMouseEvent(QEvent.MouseButtonPress, P, Qt.LeftButton, 0)
        key = lambda: QKeyEvent(QEvent.KeyPress, Qt.Key_Space, 32, 0, " ")
        # (name, object, call through the base class, what it then shows or None)
        rows = [
            ("QDialog.setResult on a message box", QMessageBox("t", "x", 0, 1, 0, 0),
             lambda o: QDialog.setResult(o, 3), lambda o: o.result(), 3),
            ("QDialog.setResult on a wizard", QWizard(),
             lambda o: QDialog.setResult(o, 4), lambda o: o.result(), 4),
            ("QDialog.done on a file dialog", QFileDialog(),
             lambda o: QDialog.done(o, 5), lambda o: o.result(), 5),
            ("QButton.setState on a radio button", QRadioButton("r", None),
             lambda o: QButton.setState(o, 2), lambda o: o.state(), 2),
            ("QButton.setState on a check box", QCheckBox("c", None),
             lambda o: QButton.setState(o, 2), lambda o: o.state(), 2),
            ("QListViewItem.setHeight on a check item", QCheckListItem(view, "i"),
             lambda o: QListViewItem.setHeight(o, 31), lambda o: o.height(), 31),
            ("QListBoxItem.setText on a text item", QListBoxText(box, "a"),
             lambda o: QListBoxItem.setText(o, "b"), lambda o: str(o.text()), "b"),
            ("QScrollView.contentsMousePressEvent on a list view", QListView(),
             lambda o: QScrollView.contentsMousePressEvent(o, press()), None, None),
            ("QScrollView.contentsMouseMoveEvent on a text browser", QTextBrowser(),
             lambda o: QScrollView.contentsMouseMoveEvent(o, QMouseEvent(QEvent.MouseMove, P, Qt.NoButton, 0)),
             None, None),
            ("QTextEdit.keyPressEvent on a text browser", QTextBrowser(),
             lambda o: QTextEdit.keyPressEvent(o, key()), None, None),
            ("QFrame.resizeEvent on a label", QLabel("l", None),
             lambda o: QFrame.resizeEvent(o, QResizeEvent(QSize(20, 20), QSize(10, 10))), None, None),
            ("QFrame.resizeEvent on a tool bar", QToolBar(window),
             lambda o: QFrame.resizeEvent(o, QResizeEvent(QSize(20, 20), QSize(10, 10))), None, None),
            ("QWidget.clearWState on a status bar", QStatusBar(),
             lambda o: QWidget.clearWState(o, 0), None, None),
        ]
        for name, obj, call, shows, expected in rows:
            with self.subTest(name):
                self.assertIsNone(error(lambda: call(obj)))
                if shows is not None:
                    self.assertEqual(shows(obj), expected)

    def test_objects_qt_made_are_refused(self):
        view = QListView()
        tabs = QTabDialog()
        protected = ("RuntimeError", "No access to protected functions or signals for object not created from Python")
        rows = [
            ("a list view's header", lambda: QHeader.paintEvent(view.header(), QPaintEvent(QRect(0, 0, 4, 4)))),
            ("a list view's viewport", lambda: QWidget.paintEvent(view.viewport(), QPaintEvent(QRect(0, 0, 4, 4)))),
            ("a tab dialog's bar", lambda: QTabBar.paintEvent(QTabDialog.tabBar(tabs), QPaintEvent(QRect(0, 0, 4, 4)))),
        ]
        for name, call in rows:
            with self.subTest(name):
                self.assertEqual(error(call), protected)


def main(argv):
    qthost_test.run(argv)
