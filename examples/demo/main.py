"""The bundled demo application: a Qt 3 style main window with a menu bar
(File, Help), a tool bar and a status bar that tells what the user did,
around a panel of labels, push, radio and check buttons wired to Python, a
sketch that Python paints and a small order form of input widgets (line
edit, combo boxes, spin box, slider and progress bar). File > Quit, Ctrl+Q, Escape and its Quit
button close it; Help > About shows a message box."""
import sys

from qt import *

# A 12 x 12 two-colour pixmap in XPM form.
BADGE = ["12 12 2 1", ". c #ffffff", "# c #c03020"] + [
    "".join("#" if (x + y) % 6 < 3 else "." for x in range(12)) for y in range(12)]

COLOURS = {"Blue": (40, 80, 200), "Green": (30, 150, 70)}


class Sketch(QWidget):
    """Lines, boxes, text and a pixmap, drawn by Python on every repaint."""

    def __init__(self, parent):
        QWidget.__init__(self, parent, "sketch")
        self.colour = COLOURS["Blue"]
        self.grid = True
        self.badge = QPixmap(BADGE)

    def paintEvent(self, e):
        p = QPainter(self)
        w, h = self.width(), self.height()
        p.fillRect(0, 0, w, h, QBrush(QColor(250, 250, 245)))
        if self.grid:
            p.setPen(QColor(210, 210, 210))
            for x in range(0, w, 16):
                p.drawLine(x, 0, x, h - 1)
            for y in range(0, h, 16):
                p.drawLine(0, y, w - 1, y)
        p.setPen(QPen(QColor(*self.colour), 2))
        for i in range(6):
            p.drawRect(10 + i * 12, 10 + i * 8, w - 20 - i * 24, h - 20 - i * 16)
        p.setPen(QColor(20, 20, 20))
        p.drawText(0, 0, w, h, Qt.AlignCenter, "painted by Python")
        p.drawPixmap(w - 22, h - 22, self.badge)
        p.end()

    def setColour(self, name):
        self.colour = COLOURS[name]
        self.update()

    def setGrid(self, on):
        self.grid = bool(on)
        self.update()


class DemoPanel(QWidget):
    """The window's central widget: what the demo showed before it had menus."""

    def __init__(self, parent, argv, status):
        QWidget.__init__(self, parent, "panel")
        self.status = status
        self.hellos = 0

        title = QLabel("qthost demo", self, "title")
        font = QFont(title.font())
        font.setPointSize(14)
        font.setBold(True)
        title.setFont(font)
        title.setGeometry(12, 8, 456, 28)

        info = QFrame(self, "info")
        info.setFrameStyle(QFrame.Box | QFrame.Sunken)
        info.setGeometry(12, 40, 456, 78)
        lines = ["Interpreter: Python %s, optimisation level %d" % (sys.version.split()[0], sys.flags.optimize),
                 "Binding API: Qt %s" % QT_VERSION_STR,
                 "Arguments: %s" % " ".join(argv)]
        for i, text in enumerate(lines):
            QLabel(text, info, "line%d" % i).setGeometry(8, 6 + i * 22, 440, 20)

        self.greeting = QLabel("Nobody said hello yet.", self, "greeting")
        self.greeting.setGeometry(130, 128, 338, 26)
        self.hello = QPushButton("Say hello", self, "hello")
        self.hello.setGeometry(12, 128, 110, 26)
        QObject.connect(self.hello, "2clicked()", self.sayHello)

        self.sketch = Sketch(self)
        self.sketch.setGeometry(12, 164, 320, 184)

        self.radios, self.pickers = {}, []
        for i, name in enumerate(sorted(COLOURS)):
            r = QRadioButton(name, self, name.lower())
            r.setGeometry(344, 164 + i * 26, 124, 24)
            # A connection holds its receiver weakly: the window keeps the lambdas.
            self.pickers.append(lambda on, name=name: self.pick(name, on))
            QObject.connect(r, "2toggled(bool)", self.pickers[-1])
            self.radios[name] = r
        self.grid = QCheckBox("Show grid", self, "grid")
        self.grid.setGeometry(344, 224, 124, 24)
        self.grid.setChecked(True)
        QObject.connect(self.grid, "2toggled(bool)", self.sketch.setGrid)
        self.radios["Blue"].setChecked(True)

        self.quit = QPushButton("Quit", self, "quit")
        self.quit.setGeometry(344, 322, 124, 26)
        QObject.connect(self.quit, "2clicked()", qApp, "1quit()")

        self.form = OrderForm(self, status)
        self.form.setGeometry(12, 356, 456, 96)
        self.setMinimumWidth(480)
        self.setMinimumHeight(464)

    def sayHello(self):
        self.hellos += 1
        self.greeting.setText("Hello from Python, %d time%s." % (self.hellos, "" if self.hellos == 1 else "s"))
        self.status("Said hello")

    def pick(self, name, on):
        # Radio buttons are exclusive only inside a button group: keep one on by hand.
        if not on:
            return
        for other, r in self.radios.items():
            if other != name and r.isChecked():
                r.setChecked(False)
        self.sketch.setColour(name)
        self.status("Picked %s" % name)


class OrderForm(QFrame):
    """A small form of input widgets, each telling the status bar what it got."""

    SIZES = ["Small", "Medium", "Large"]
    FLAVOURS = ["Vanilla", "Chocolate", "Strawberry"]

    def __init__(self, parent, status):
        QFrame.__init__(self, parent, "form")
        self.setFrameStyle(QFrame.Box | QFrame.Sunken)
        self.status = status
        # Connections hold their receivers weakly: the form keeps its slots.
        self.slots = []

        def row(text, y, x=8):
            QLabel(text, self, text.lower().rstrip(":")).setGeometry(x, y, 64, 24)

        row("Name:", 6)
        self.name = QLineEdit(self, "name")
        self.name.setGeometry(72, 6, 150, 24)
        self.listen(self.name, "2returnPressed()", lambda: self.status("Name: %s" % self.name.text()))

        row("Size:", 6, 234)
        self.size = QComboBox(self, "size")
        for text in self.SIZES:
            self.size.insertItem(text)
        self.size.setCurrentItem(1)
        self.size.setGeometry(298, 6, 150, 24)
        self.listen(self.size, "2activated(const QString&)", lambda t: self.status("Size: %s" % t))

        row("Flavour:", 36)
        # Typing a new flavour and Return adds it; a known one is completed.
        self.flavour = QComboBox(True, self, "flavour")
        for text in self.FLAVOURS:
            self.flavour.insertItem(text)
        self.flavour.setAutoCompletion(True)
        self.flavour.setDuplicatesEnabled(False)
        self.flavour.setGeometry(72, 36, 150, 24)
        self.listen(self.flavour, "2activated(const QString&)", lambda t: self.status("Flavour: %s" % t))

        row("Scoops:", 36, 234)
        self.scoops = QSpinBox(1, 9, 1, self, "scoops")
        self.scoops.setGeometry(298, 36, 150, 24)
        self.listen(self.scoops, "2valueChanged(int)", lambda n: self.status("Scoops: %d" % n))

        row("Fill:", 66)
        self.fill = QSlider(0, 100, 10, 50, Qt.Horizontal, self, "fill")
        self.fill.setGeometry(72, 66, 150, 24)
        self.progress = QProgressBar(100, self, "progress")
        self.progress.setGeometry(234, 66, 214, 24)
        self.progress.setProgress(self.fill.value())
        self.listen(self.fill, "2valueChanged(int)", self.filled)

    def listen(self, sender, signal, slot):
        self.slots.append(slot)
        QObject.connect(sender, signal, slot)

    def filled(self, value):
        self.progress.setProgress(value)
        self.status("Fill: %d%%" % value)


ABOUT = "qthost demo\n\nA Qt 3 style application on Python %s." % sys.version.split()[0]


class DemoWindow(QMainWindow):
    def __init__(self, argv):
        QMainWindow.__init__(self, None, "demo")
        self.setCaption("qthost demo")
        self.panel = DemoPanel(self, argv, self.tell)
        self.setCentralWidget(self.panel)
        for name in ("hello", "greeting", "sketch", "radios", "grid", "quit"):
            setattr(self, name, getattr(self.panel, name))

        self.fileMenu = QPopupMenu(self, "file")
        self.helloId = self.fileMenu.insertItem("Say &hello", self.panel.sayHello, Qt.CTRL + Qt.Key_H)
        self.fileMenu.insertSeparator()
        self.quitId = self.fileMenu.insertItem("&Quit", qApp, "1quit()", Qt.CTRL + Qt.Key_Q)
        self.helpMenu = QPopupMenu(self, "help")
        self.aboutId = self.helpMenu.insertItem("&About", self.about)
        bar = self.menuBar()
        bar.insertItem("&File", self.fileMenu)
        bar.insertItem("&Help", self.helpMenu)

        self.tools = QToolBar("Tools", self)
        self.toolHello = QPushButton("Hello", self.tools, "toolHello")
        QObject.connect(self.toolHello, "2clicked()", self.panel.sayHello)
        grid = QCheckBox("Grid", self.tools, "toolGrid")
        grid.setChecked(True)
        QObject.connect(grid, "2toggled(bool)", self.grid.setChecked)

        self.tell("Ready")

    def tell(self, text, ms=0):
        """Shows what the user did in the status bar."""
        if ms:
            self.statusBar().message(text, ms)
        else:
            self.statusBar().message(text)

    def about(self):
        self.tell("About qthost demo")
        box = QMessageBox("About qthost demo", ABOUT, QMessageBox.Information,
                          QMessageBox.Ok | QMessageBox.Default | QMessageBox.Escape, 0, 0, self, "about")
        self.aboutBox = box
        box.exec_loop()
        self.aboutBox = None

    def keyPressEvent(self, e):
        # Keys the widgets did not take end up here: only Escape quits.
        if e.key() == Qt.Key_Escape:
            qApp.quit()
        else:
            e.ignore()


def main(argv):
    import _w32
    import _w32ssl
    print("qthost demo")
    print("  interpreter:", sys.version.split()[0], "optimisation level", sys.flags.optimize)
    print("  binding API: Qt", QT_VERSION_STR)
    print("  arguments:", argv)
    print("  service modules:", _w32.__name__, _w32ssl.__name__)
    sys.stdout.flush()
    app = QApplication(argv)
    window = DemoWindow(argv)
    app.setMainWidget(window)
    window.show()
    # Without a window manager nobody hands a new window the keyboard focus:
    # take it, so Escape works before the first click.
    window.setActiveWindow()
    window.setFocus()
    app.exec_loop()
