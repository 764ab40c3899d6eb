"""ExitWithGlobals cases of the robustness suite (see robust.py)."""
import textwrap

from robust import Case, RAISES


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

    def test_widgets_made_while_the_application_goes(self):
        # A slot of a window's destroyed(), which the application's own
        # destruction runs as it deletes its windows: a widget made there
        # would outlive the application, and its destructor crashed at the
        # end. It is refused as one made without an application is.
        self.check([(name, RAISES + textwrap.dedent("""
                import gc
                app = QApplication([])
                w = QMainWindow()
                w.setCentralWidget(QLineEdit(w))
                w.show()
                app.processEvents()
                kept = []
                def make():
                    expect(lambda: kept.append(MAKE))
                QObject.connect(w, "2destroyed()", make)
                del app
                gc.collect()
                print("kept", len(kept))
                expect(lambda: MAKE)""").replace("MAKE", make), 0,
                "raised RuntimeError\nkept 0\nraised RuntimeError")
            for name, make in [
                ("label", 'QLabel("late", None)'),
                ("file dialog", "QFileDialog()"),
                ("main window", "QMainWindow()"),
            ]])
