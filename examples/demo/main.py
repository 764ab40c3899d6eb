"""The bundled demo application: a window that tells what the host runs on
and closes on any key press."""
import sys

from qt import *


class DemoWindow(QWidget):
    def keyPressEvent(self, e):
        qApp.quit()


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
    window = DemoWindow()
    window.setCaption("qthost demo - press any key to close")
    window.resize(420, 240)
    window.show()
    app.exec_loop()
