"""The module functions that paint and copy pixels, run inside qthost: what
they draw is read back from pixmaps, and a window painted with them is saved
as a screenshot."""
import threading
import time
import unittest

import qthost_test
from qthost_test import error, pixmap_pixels
from qtgui import settle, wait_for
from qt import *

app = QApplication(["qt_functions"])

RED, GREEN, BLUE, WHITE, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)


def filled(w, h, rgb):
    pm = QPixmap(w, h)
    pm.fill(QColor(*rgb))
    return pm


def group():
    g = QColorGroup()
    g.setColor(QColorGroup.Light, QColor(*WHITE))
    g.setColor(QColorGroup.Dark, QColor(*BLACK))
    g.setColor(QColorGroup.Mid, QColor(*BLUE))
    return g


class Drawing(unittest.TestCase):
    def paint(self, draw, size=(10, 10)):
        pm = filled(size[0], size[1], GREEN)
        p = QPainter(pm)
        draw(p)
        p.end()
        return pixmap_pixels(pm)

    def test_plain_rect(self):
        rows = [
            # (name, draw, {point: colour})
            ("ints, no fill", lambda p: qDrawPlainRect(p, 1, 1, 8, 8, QColor(*RED)),
             {(1, 1): RED, (8, 8): RED, (4, 4): GREEN, (0, 0): GREEN}),
            ("rect, wide line, fill", lambda p: qDrawPlainRect(p, QRect(0, 0, 10, 10), QColor(*RED), 2, QBrush(QColor(*BLUE))),
             {(1, 1): RED, (2, 2): BLUE, (5, 5): BLUE}),
            ("at the 32-bit limits", lambda p: qDrawPlainRect(p, 2 ** 31 - 1, -2 ** 31, 2 ** 31 - 1, 2 ** 31 - 1,
                                                              QColor(*RED), 2 ** 31 - 1), {(5, 5): GREEN}),
            ("negative line width", lambda p: qDrawPlainRect(p, 0, 0, 10, 10, QColor(*RED), -5), {(0, 0): GREEN}),
        ]
        for name, draw, expected in rows:
            with self.subTest(name):
                px = self.paint(draw)
                self.assertEqual({k: px[k] for k in expected}, expected)

    def test_shade_panel(self):
        raised = self.paint(lambda p: qDrawShadePanel(p, 0, 0, 10, 10, group()))
        sunken = self.paint(lambda p: qDrawShadePanel(p, QRect(0, 0, 10, 10), group(), True, 1, QBrush(QColor(*RED))))
        self.assertEqual((raised[(0, 0)], raised[(9, 9)], raised[(5, 5)]), (WHITE, BLACK, GREEN))
        self.assertEqual((sunken[(0, 0)], sunken[(9, 9)], sunken[(5, 5)]), (BLACK, WHITE, RED))

    def test_refusals(self):
        pm = filled(4, 4, GREEN)
        rows = [
            ("painter None", lambda: qDrawPlainRect(None, 0, 0, 1, 1, QColor(*RED)), "RuntimeError"),
            ("colour None", lambda: qDrawShadePanel(QPainter(pm), 0, 0, 1, 1, None), "RuntimeError"),
            ("widget None", lambda: qFadeEffect(None, 10), "RuntimeError"),
            ("scroll None", lambda: qScrollEffect(None, 1, 10), "RuntimeError"),
            ("metric None", lambda: getButtonDefaultIndicatorWidth(None), "RuntimeError"),
            ("grey into None", lambda: generateGrayscalePixmap(pm, None), "RuntimeError"),
            ("mask of None", lambda: setQPixmapHeuristicMaks(None), "RuntimeError"),
            ("blit to None", lambda: bitBlt(None, 0, 0, pm), "RuntimeError"),
            ("blit from None", lambda: bitBlt(pm, QPoint(0, 0), None), "RuntimeError"),
            ("no form", lambda: bitBlt(pm, "x", 0, pm), "TypeError"),
        ]
        for name, call, exc in rows:
            with self.subTest(name):
                self.assertEqual((error(call) or ("no error",))[0], exc)
        # A painter that is not painting draws nothing, as its own calls do.
        class Framed(QFrame):
            pass
        framed = Framed()
        framed.setFrameStyle(QFrame.Box | QFrame.Raised)
        idle = [("plain", lambda: qDrawPlainRect(QPainter(), 0, 0, 9, 9, QColor(*RED))),
                ("panel", lambda: qDrawShadePanel(QPainter(), 0, 0, 9, 9, QColorGroup(), True)),
                ("frame", lambda: framed.drawFrame(QPainter()))]
        for name, draw in idle:
            with self.subTest(name):
                self.assertIsNone(error(draw))

    def test_list_view_cell_in_another_colour_and_font(self):
        view = QListView()
        view.addColumn("c")
        item = QListViewItem(view, "WWWW")
        item.setup()   # measured, as a layout pass would
        cg = QColorGroup()
        for font in (None, QFont("Sans", 14)):
            with self.subTest(font=font):
                pm = filled(60, 20, GREEN)
                p = QPainter(pm)
                before = QFont("Serif", 9)
                p.setFont(before)
                paintListViewCell(item, p, cg, 0, 60, 0, QColor(*RED), font)
                self.assertEqual(str(p.font().family()), str(before.family()))   # the painter's font is back
                self.assertEqual(p.font().pointSize(), 9)
                p.end()
                self.assertIn(RED, set(pixmap_pixels(pm).values()))   # the text in the given colour
        self.assertNotEqual((cg.text().red(), cg.text().green(), cg.text().blue()), RED)   # a copy was changed
        for args in [(None, QPainter(), cg, 0, 1, 0, QColor(*RED)), (item, None, cg, 0, 1, 0, QColor(*RED))]:
            with self.subTest(args=args[:2]):
                self.assertEqual((error(lambda: paintListViewCell(*args)) or ("no error",))[0], "RuntimeError")
        self.assertIsNone(error(lambda: paintListViewCell(item, QPainter(), cg, 0, 1, 0, QColor(*RED))))

    def test_window_painted_with_them(self):
        class Panel(QWidget):
            painted = 0
            def paintEvent(self, e):
                p = QPainter(self)
                qDrawShadePanel(p, 0, 0, self.width(), self.height(), group(), False, 4, QBrush(QColor(*RED)))
                qDrawPlainRect(p, 20, 20, 40, 40, QColor(*BLUE), 3)
                p.end()
                Panel.painted += 1
        w = Panel(None)
        w.resize(100, 80)
        w.move(40, 40)
        w.show()
        wait_for(lambda: Panel.painted, 5)
        settle(10)
        shot = pixmap_pixels(QPixmap.grabWindow(w.winId()))
        path = qthost_test.screenshot("qt_functions-panel", int(w.winId()))
        w.close()
        self.assertTrue(path)
        self.assertEqual((shot[(1, 1)], shot[(98, 78)], shot[(10, 10)], shot[(21, 21)], shot[(40, 40)]),
                         (WHITE, BLACK, RED, BLUE, RED))


class Pixmaps(unittest.TestCase):
    def test_grayscale(self):
        rows = [((128, 128, 128), (127, 127, 127)), ((1, 1, 1), (0, 0, 0)), (WHITE, WHITE),
                ((100, 100, 100), (100, 100, 100)), (RED, (76, 76, 76)), (GREEN, (150, 150, 150))]
        for src, grey in rows:
            with self.subTest(src):
                out = QPixmap()
                generateGrayscalePixmap(filled(2, 2, src), out)
                self.assertEqual(pixmap_pixels(out)[(1, 1)], grey)

    def test_bit_blt(self):
        src = filled(4, 4, RED)
        p = QPainter(src)
        qDrawPlainRect(p, 2, 2, 2, 2, QColor(*BLUE))
        p.end()
        rows = [
            # (name, call on dst, {point: colour})
            ("whole source", lambda d: bitBlt(d, 0, 0, src), {(0, 0): RED, (3, 3): BLUE, (4, 4): GREEN}),
            ("point form", lambda d: bitBlt(d, QPoint(1, 1), src), {(0, 0): GREEN, (1, 1): RED, (4, 4): BLUE}),
            ("part of it", lambda d: bitBlt(d, 5, 5, src, 2, 2, 1, -1), {(5, 5): BLUE, (6, 5): GREEN, (5, 6): BLUE}),
            ("rectangle form", lambda d: bitBlt(d, QPoint(0, 0), src, QRect(2, 0, 2, 2)), {(0, 0): RED, (2, 0): GREEN}),
            ("outside the source", lambda d: bitBlt(d, 0, 0, src, 9, 9), {(0, 0): GREEN}),
            ("limits", lambda d: bitBlt(d, 2 ** 31 - 1, -2 ** 31, src, -2 ** 31, 2 ** 31 - 1, 2 ** 31 - 1), {(0, 0): GREEN}),
        ]
        for name, call, expected in rows:
            with self.subTest(name):
                dst = filled(8, 8, GREEN)
                call(dst)
                px = pixmap_pixels(dst)
                self.assertEqual({k: px[k] for k in expected}, expected)

    def test_blit_through_the_active_painter(self):
        # A device takes one painter at a time: the copy goes through the one it has.
        dst = filled(4, 4, GREEN)
        p = QPainter(dst)
        bitBlt(dst, 1, 1, filled(1, 1, RED))
        p.end()
        px = pixmap_pixels(dst)
        self.assertEqual((px[(0, 0)], px[(1, 1)]), (GREEN, RED))

    def test_heuristic_mask(self):
        # A white 5 x 5 pixmap with a black square outline inside: the
        # heuristic masks the white border. The mask is a bitmap beside the
        # pixels, as in Qt 3: what reads the pixels without the mask still
        # finds their colour, and what honours it leaves the masked ones out.
        def masked(*args):
            pm = filled(5, 5, WHITE)
            p = QPainter(pm)
            qDrawPlainRect(p, 1, 1, 3, 3, QColor(*BLACK))
            p.end()
            setQPixmapHeuristicMaks(pm, *args)
            return pm

        def grey_of(pm):
            out = QPixmap()
            generateGrayscalePixmap(pm, out)
            return out

        def drawn(pm, dst):
            p = QPainter(dst)
            p.drawPixmap(0, 0, pm)
            p.end()

        icon = QIconSet(masked())
        entry = QListBoxPixmap(masked(), "entry")
        rows = [
            # (name, source, copy it onto dst, {point: colour})
            ("bitBlt honours the mask", masked, lambda pm, d: bitBlt(d, 0, 0, pm), {(0, 0): GREEN, (1, 1): BLACK}),
            ("bitBlt ignoring the mask", masked, lambda pm, d: bitBlt(d, 0, 0, pm, 0, 0, -1, -1, Qt.CopyROP, True),
             {(0, 0): WHITE, (1, 1): BLACK, (2, 2): WHITE}),
            ("not clip-tight, ignoring the mask", lambda: masked(0),
             lambda pm, d: bitBlt(d, 0, 0, pm, 0, 0, -1, -1, Qt.CopyROP, True), {(0, 0): WHITE, (1, 1): BLACK}),
            ("point form ignoring the mask", masked,
             lambda pm, d: bitBlt(d, QPoint(0, 0), pm, QRect(0, 0, -1, -1), Qt.CopyROP, True), {(0, 0): WHITE}),
            ("a part ignoring the mask", masked, lambda pm, d: bitBlt(d, 2, 2, pm, 0, 0, 2, 2, Qt.CopyROP, True),
             {(2, 2): WHITE, (3, 3): BLACK, (0, 0): GREEN}),
            ("drawPixmap honours the mask", masked, drawn, {(0, 0): GREEN, (1, 1): BLACK}),
            ("an icon set's pixmap ignoring the mask", lambda: icon.pixmap(),
             lambda pm, d: bitBlt(d, 0, 0, pm, 0, 0, -1, -1, Qt.CopyROP, True), {(0, 0): WHITE, (1, 1): BLACK}),
            ("an icon set's pixmap honours it", lambda: icon.pixmap(), lambda pm, d: bitBlt(d, 0, 0, pm),
             {(0, 0): GREEN, (1, 1): BLACK}),
            ("a list box pixmap ignoring the mask", lambda: entry.pixmap(),
             lambda pm, d: bitBlt(d, 0, 0, pm, 0, 0, -1, -1, Qt.CopyROP, True), {(0, 0): WHITE}),
            ("grey version honours the mask", lambda: grey_of(masked()), lambda pm, d: bitBlt(d, 0, 0, pm),
             {(0, 0): GREEN, (1, 1): BLACK}),
            ("grey version ignoring the mask", lambda: grey_of(masked()),
             lambda pm, d: bitBlt(d, 0, 0, pm, 0, 0, -1, -1, Qt.CopyROP, True), {(0, 0): WHITE, (1, 1): BLACK}),
            ("masked twice", lambda: _masked_again(masked()),
             lambda pm, d: bitBlt(d, 0, 0, pm, 0, 0, -1, -1, Qt.CopyROP, True), {(0, 0): WHITE, (1, 1): BLACK}),
            ("painted on after masking", lambda: _painted_red(masked()),
             lambda pm, d: bitBlt(d, 0, 0, pm), {(0, 0): GREEN, (2, 2): RED}),
        ]
        for name, source, copy, expected in rows:
            with self.subTest(name):
                dst = filled(5, 5, GREEN)
                copy(source(), dst)
                px = pixmap_pixels(dst)
                self.assertEqual({k: px[k] for k in expected}, expected)


def _masked_again(pm):
    setQPixmapHeuristicMaks(pm)
    return pm


def _painted_red(pm):
    p = QPainter(pm)
    p.fillRect(2, 2, 1, 1, QBrush(QColor(*RED)))
    p.end()
    return pm


class Effects(unittest.TestCase):
    def test_effects_show_the_widget(self):
        rows = [("fade", lambda w: qFadeEffect(w, 50)), ("fade at once", lambda w: qFadeEffect(w, 0)),
                ("fade default", lambda w: qFadeEffect(w, -1)), ("scroll down", lambda w: qScrollEffect(w, 1, 50)),
                ("scroll left and up", lambda w: qScrollEffect(w, 10, 50)), ("no direction", lambda w: qScrollEffect(w, 0, 50))]
        for name, effect in rows:
            with self.subTest(name):
                w = QWidget(None)
                w.setGeometry(30, 30, 80, 60)
                effect(w)
                deadline = time.monotonic() + 1
                while time.monotonic() < deadline:
                    settle()
                self.assertTrue(w.isVisible())
                self.assertEqual((w.width(), w.height()), (80, 60))
                w.close()

    def test_queries(self):
        self.assertGreaterEqual(getButtonDefaultIndicatorWidth(QWidget(None)), 0)
        self.assertEqual(qWinVersion(), Qt.WV_XP)


class Posting(unittest.TestCase):
    def test_post_while_the_receiver_dies(self):
        # Another thread posts until the receiver is gone; the poster sees
        # RuntimeError, never a dead receiver.
        for _ in range(10):
            parent = QObject(None)
            child = QObject(parent)
            seen = []
            def poster(o=child):
                try:
                    for _ in range(100000):
                        threadPostEventTriggerHack(o)
                        postThreadEvent(o, QCustomEvent(1001))
                except RuntimeError as e:
                    seen.append(str(e))
            t = threading.Thread(target=poster)
            t.start()
            time.sleep(0.01)
            del parent
            t.join()
            app.processEvents()
            self.assertEqual(seen, ["Underlying C/C++ object has been deleted"])


def main(argv):
    qthost_test.run(argv)
