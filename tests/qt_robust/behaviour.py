"""Behaviour cases of the robustness suite (see robust.py)."""
from robust import Case, run_app


class Behaviour(Case):
    def test_no_display_is_a_python_error(self):
        for platform in (None, "xcb"):
            with self.subTest(platform=platform):
                p = run_app("""
                    def main(argv):
                        try:
                            QApplication(argv)
                        except RuntimeError as e:
                            print("raised", e)
                    """, env={"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": platform})
                self.assertEqual(p.returncode, 0, p.stderr[-2000:])
                self.assertIn("raised QApplication: cannot connect to the X display: DISPLAY is not set", p.stdout)
                self.assertIn("set QT_QPA_PLATFORM=offscreen", p.stdout)  # and how to do without one

    def test_check_box_is_hit_across_its_width(self):
        # A real click far right of the label, where Qt 6 sees no check box.
        p = run_app("""
            import subprocess, time
            def main(argv):
                app = QApplication(argv)
                top = QWidget()
                box = QCheckBox("c", top)
                box.setGeometry(0, 0, 300, 30)
                top.resize(300, 30)
                top.show()
                for _ in range(50):
                    app.processEvents()
                    time.sleep(0.01)
                win = str(int(top.winId()))
                subprocess.run(["xdotool", "mousemove", "--window", win, "280", "15", "click", "1"], timeout=10)
                for _ in range(100):
                    app.processEvents()
                    time.sleep(0.01)
                print("checked", box.isChecked())
            """)
        self.assertIn("checked True", p.stdout, p.stderr[-2000:])

    def test_painters_outside_paint_events_accumulate(self):
        # The sketch's way: each stroke a painter of its own, outside paintEvent.
        p = run_app("""
            import time
            def main(argv):
                app = QApplication(argv)
                w = QWidget()
                w.resize(40, 20)
                w.show()
                for _ in range(30):
                    app.processEvents()
                    time.sleep(0.01)
                for x, colour in ((5, Qt.red), (30, Qt.blue)):
                    painter = QPainter(w)
                    painter.fillRect(x, 5, 5, 5, QBrush(colour))
                    painter.end()
                    for _ in range(10):
                        app.processEvents()
                        time.sleep(0.01)
                import qthost_test
                # What the window shows: a repaint of its own (grabWidget's)
                # would erase it, as it erased Qt 3's window.
                pixels = qthost_test.pixmap_pixels(QPixmap.grabWindow(w.winId()))
                print("pixels", pixels[(7, 7)], pixels[(32, 7)])
            """)
        self.assertIn("pixels (255, 0, 0) (0, 0, 255)", p.stdout, p.stderr[-2000:])

    def test_repaints_while_a_painter_outside_paint_events_is_open(self):
        # Repaints of the widget's own, and a resize, while the painter stays
        # open: its pixmap must stay whole until the painter ends.
        p = run_app("""
            import time
            def main(argv):
                app = QApplication(argv)
                w = QStatusBar()
                w.resize(40, 20)
                w.show()
                painter = QPainter(w)
                for step in range(4):
                    w.repaint()
                    if step == 2:
                        w.resize(60, 30)
                    for _ in range(5):
                        app.processEvents()
                        time.sleep(0.01)
                    painter.fillRect(step, 0, 2, 2, QBrush(Qt.red))
                del w  # ends the painter with its device
                print("ended", painter.end())
            """)
        self.assertIn("ended False", p.stdout, p.stderr[-2000:])
