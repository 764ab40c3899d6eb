"""Text browsers inside qthost: pages from a folder, a click on a link reaching
a Python setSource, the history keys, anchors, and names the browser must not
open (other schemes, drive paths, devices, FIFOs)."""
import os
import subprocess
import tempfile
import time
import unittest

import qthost_test
import qtgui
from qthost_test import error, stderr
from qtgui import pause, settle, xdo
from qt import *

app = QApplication(["qt_textbrowser"])


FOLDER = tempfile.mkdtemp(prefix="qt_textbrowser-")
PAGES = {
    "index.html": '<a href="b.html">LINKLINK</a><p>index page</p>',
    "b.html": '<p>page b</p><p><a href="index.html">back</a></p>',
    "long.html": '<p><a name="top" href="#bottom">to the bottom</a></p>' + "<p>line</p>" * 300 +
                 '<p><a name="bottom">bottom</a></p>',
    "plain.txt": "<b>not bold</b>",
    os.path.join("sub", "c.html"): "<p>page c</p>",
}
for name, text in PAGES.items():
    os.makedirs(os.path.dirname(os.path.join(FOLDER, name)), exist_ok=True)
    with open(os.path.join(FOLDER, name), "w") as f:
        f.write(text)
FIFO = os.path.join(FOLDER, "fifo.html")
os.mkfifo(FIFO)


def page(name):
    return os.path.join(FOLDER, name)


class Recording(QTextBrowser):
    def __init__(self):
        QTextBrowser.__init__(self)
        self.sources = []

    def setSource(self, name):
        self.sources.append(str(name))
        QTextBrowser.setSource(self, name)


def shown(b):
    qtgui.shown(b, 300, 200, settle_n=10)
    xdo("windowactivate", "--sync", str(int(b.winId())))
    pause()


class Navigation(unittest.TestCase):
    def test_click_follows_the_link_through_python(self):
        b = Recording()
        clicked, hovered = [], []
        on_click = lambda href: clicked.append(str(href))
        on_hover = lambda href: hovered.append(str(href))
        QObject.connect(b, "2linkClicked(const QString&)", on_click)
        QObject.connect(b, "2highlighted(const QString&)", on_hover)
        QTextBrowser.setSource(b, page("index.html"))
        shown(b)
        self.assertIn("index page", str(b.text()))
        vp = str(int(b.viewport().winId()))
        xdo("mousemove", "--window", vp, "150", "150")
        pause()
        xdo("mousemove", "--window", vp, "20", "11")
        pause()
        xdo("click", "1")
        pause()
        self.assertEqual(clicked, ["b.html"])
        self.assertIn("b.html", hovered)
        self.assertEqual(b.sources, ["b.html"])
        self.assertEqual(str(b.source()), page("b.html"))
        self.assertIn("page b", str(b.text()))

        b.setFocus()
        xdo("key", "alt+Left")
        pause()
        self.assertEqual(str(b.source()), page("index.html"))
        xdo("key", "alt+Right")
        pause()
        self.assertEqual(str(b.source()), page("b.html"))
        self.assertEqual(b.sources, ["b.html", page("index.html"), page("b.html")])
        b.close()

    def test_override_decides_and_python_calls_run_qt(self):
        class Refuse(QTextBrowser):
            def setSource(self, name):
                self.asked = str(name)
        b = Refuse()
        QTextBrowser.setSource(b, page("index.html"))  # Qt's code, not the override
        self.assertFalse(hasattr(b, "asked"))
        QTextBrowser.reload(b)  # reload calls setSource virtually
        self.assertEqual(b.asked, page("index.html"))

        class Bad(QTextBrowser):
            def setSource(self, name):
                return 1
        bad = Bad()
        bad.setText("x")
        with stderr() as err:
            QTextBrowser.reload(bad)
        self.assertIn("Invalid result type from QTextBrowser.setSource()", err.getvalue())

    def test_anchors_scroll(self):
        b = QTextBrowser()
        b.setSource(page("long.html#bottom"))
        shown(b)
        b.setSource(page("long.html#bottom"))
        settle()
        self.assertGreater(b.contentsY(), 0)
        self.assertEqual(str(b.source()), page("long.html") + "#bottom")
        b.setSource("#top")
        self.assertEqual(b.contentsY(), 0)
        b.scrollToAnchor("bottom")
        self.assertGreater(b.contentsY(), 0)
        b.setSource("#top")
        xdo("mousemove", "--window", str(int(b.viewport().winId())), "20", "11", "click", "1")
        pause()
        self.assertGreater(b.contentsY(), 0)  # the link to #bottom scrolled there
        self.assertEqual(str(b.source()), page("long.html") + "#bottom")
        b.close()

    def test_names_relative_plain_and_backslashes(self):
        b = QTextBrowser()
        b.setSource(page("index.html"))
        b.setSource("sub\\c.html")
        self.assertEqual(str(b.source()), page(os.path.join("sub", "c.html")))
        b.setSource("../plain.txt")
        self.assertEqual(str(b.text()), "<b>not bold</b>")
        b.setSource("file://" + page("b.html"))
        self.assertIn("page b", str(b.text()))
        b.keyPressEvent(QKeyEvent(6, Qt.Key_Up, 0, Qt.AltButton))  # home
        self.assertEqual(str(b.source()), page("index.html"))

    def test_refused_names_show_nothing_new(self):
        b = QTextBrowser()
        b.setSource(page("index.html"))
        refused = ["http://localhost:1/x.html", "https://example.com/", "mailto:a@b.c", "data:text/html,<b>x</b>",
                   "C:\\docs\\help.html", "c:/docs/help.html", "\\\\server\\share\\x.html", "//server/x.html",
                   "file://server/etc/passwd", "/dev/zero", "/dev/stdin", FIFO, FOLDER, "javascript:alert(1)",
                   page("missing.html")]
        for name in refused:
            with self.subTest(name):
                start = time.monotonic()
                b.setSource(name)
                self.assertLess(time.monotonic() - start, 5)
                self.assertEqual(str(b.source()), page("index.html"))
                self.assertIn("index page", str(b.text()))

    def test_images_read_only_bounded_regular_files(self):
        te = QTextEdit()
        for src in ("/dev/zero", FIFO, "http://localhost:1/a.png", "C:\\x.png", "data:image/png;base64,AAAA"):
            with self.subTest(src):
                start = time.monotonic()
                te.setText('<img src="%s">' % src, FOLDER)
                te.resize(200, 200)
                te.show()
                settle()
                te.repaint()
                rich = QSimpleRichText('<img src="%s">' % src, QFont(), FOLDER)
                rich.height()
                self.assertLess(time.monotonic() - start, 5)
        pix = QPixmap(3, 3)
        pix.fill(QColor(0, 0, 255))
        QMimeSourceFactory.defaultFactory().setPixmap("blue", pix)
        te.setText('<img src="blue">')
        settle()
        te.close()


class Signals(unittest.TestCase):
    def test_emit(self):
        b = QTextBrowser()
        got = []
        slot = lambda s: got.append(str(s))
        QObject.connect(b, "2linkClicked(const QString&)", slot)
        changed = []
        slot2 = lambda: changed.append(1)
        QObject.connect(b, "2textChanged()", slot2)
        b.emit("2linkClicked(const QString&)", ("x.html",))
        b.emit("2textChanged()", ())
        self.assertEqual((got, changed), (["x.html"], [1]))
        self.assertEqual(error(lambda: b.emit("2linkClicked(const QString&)", (5,)))[0], "TypeError")

    def test_base_class_methods_and_set_text(self):
        b = QTextBrowser()
        b.setText("<b>bold</b> text")
        self.assertEqual(b.paragraphs(), 1)
        self.assertTrue(b.source().isNull())
        b.append("more")
        self.assertEqual(b.paragraphs(), 2)
        self.assertEqual(error(lambda: b.keyPressEvent(None))[0], "RuntimeError")
        b.keyPressEvent(QKeyEvent(6, Qt.Key_Down, 0, 0))


def main(argv):
    qthost_test.run(argv)
