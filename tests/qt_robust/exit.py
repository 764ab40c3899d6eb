"""ExitWithGlobals cases of the robustness suite (see robust.py)."""
from robust import Case


class ExitWithGlobals(Case):
    """The usual script layout: the application and its windows in module
    globals, released by the interpreter as it ends."""

    def test_globals_released_at_exit(self):
        self.check([
            ("app and window", """
                app = QApplication(sys.argv)
                w = QWidget()
                w.show()
                app.processEvents()
                """, 0, None),
            ("window before app in globals", """
                def main(argv):
                    global app, w, label
                    app = QApplication(argv)
                    w = QWidget()
                    label = QLabel("text", w)
                    w.show()
                    app.setMainWidget(w)
                    app.processEvents()
                """, 0, None),
            ("subclassed window with overrides", """
                class W(QWidget):
                    def paintEvent(self, e):
                        QPainter(self).drawLine(0, 0, 10, 10)
                    def closeEvent(self, e):
                        e.accept()
                app = QApplication(sys.argv)
                w = W()
                b = QPushButton("b", w)
                w.show()
                app.processEvents()
                """, 0, None),
            ("many windows and values", """
                app = QApplication(sys.argv)
                wins = [QFrame() for _ in range(5)]
                for x in wins:
                    QCheckBox("c", x)
                    x.show()
                font, pix = QFont(), QPixmap(10, 10)
                app.processEvents()
                """, 0, None),
            ("exit through sys.exit", """
                app = QApplication(sys.argv)
                w = QWidget()
                w.show()
                def main(argv):
                    app.processEvents()
                    sys.exit(3)
                """, 3, None),
        ])
