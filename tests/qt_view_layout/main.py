"""The geometry Python reads from a text edit and a list view while they fill:
paragraphs, contents size and cursor positions of an editor that lines are
appended to; item rectangles, size hints and Maximum column widths of a list
view filled with items. Each is read at once after the change, without the
event loop running, in a window not yet shown and then shown, and must be
what the view's whole contents give."""
import subprocess
import unittest

import qthost_test
from qtgui import settle, viewable, wait_for
from qt import *

app = QApplication(["qt_view_layout"])


def window(make):
    """A window holding the view `make(parent)` beside a line edit, as an
    application lays it out; not shown yet."""
    top = QHBox()
    view = make(top)
    QLineEdit(top)
    top.resize(420, 260)
    return top, view


def show(top):
    top.show()
    wait_for(lambda: top.isVisible() and viewable(top), 10)
    settle()
    subprocess.run(["xdotool", "windowactivate", "--sync", str(int(top.winId()))], check=True, timeout=10)
    settle()


def click(widget, x, y):
    subprocess.run(["xdotool", "mousemove", "--window", str(int(widget.winId())), str(x), str(y), "click", "1"],
                   check=True, timeout=10)
    settle()


def line(n):
    return "line %d" % n  # short: it fits the narrowest editor here unwrapped


class TextEditGeometry(unittest.TestCase):
    def setUp(self):
        # One paragraph's height, from editors that hold one and two.
        heights = []
        for lines in (1, 2):
            ref = QTextEdit()
            ref.setTextFormat(Qt.PlainText)
            ref.setText("\n".join(line(n) for n in range(lines)))
            heights.append(ref.contentsHeight())
        self.first, self.step = heights[0], heights[1] - heights[0]
        self.assertGreater(self.step, 0)

    def check(self, te, count):
        """What `count` appended lines give, read straight after the appends."""
        self.assertEqual((te.paragraphs(), str(te.text(count - 1)), te.paragraphLength(count - 1)),
                         (count, line(count - 1), len(line(count - 1))))
        self.assertEqual(te.contentsHeight(), self.first + (count - 1) * self.step)
        # The text wraps at the viewport beside the scroll bar: never wider.
        self.assertEqual(te.contentsWidth(), te.visibleWidth())
        self.assertEqual(te.visibleWidth(), te.viewport().width())
        # The cursor was at the end, where the appends go: it stays there.
        self.assertEqual(te.getCursorPosition(), (count - 1, len(line(count - 1))))

    def test_appends_read_at_once_before_and_after_the_show(self):
        top, te = window(QTextEdit)
        te.setTextFormat(Qt.PlainText)
        changes = []
        slot = lambda: changes.append(1)  # slots are held weakly
        QObject.connect(te, "2textChanged()", slot)
        count = 0
        for target in (1, 2, 30, 400):  # up to well past a page, so the scroll bar comes
            while count < target:
                te.append(line(count))
                count += 1
            self.check(te, count)
        self.assertEqual(len(changes), count)  # one signal per append, at once
        # Moving the cursor by lines needs the paragraphs laid out.
        te.setCursorPosition(0, 0)
        te.moveCursor(QTextEdit.MoveDown, False)
        self.assertEqual(te.getCursorPosition(), (1, 0))
        te.moveCursor(QTextEdit.MoveLineEnd, False)
        self.assertEqual(te.getCursorPosition(), (1, len(line(1))))
        te.moveCursor(QTextEdit.MoveEnd, False)
        show(top)
        self.check(te, count)
        for target in (401, 1200):
            while count < target:
                te.append(line(count))
                count += 1
            self.check(te, count)
        # Scrolled to the end, the position is the last page's.
        te.setContentsPos(0, te.contentsHeight())
        self.assertEqual(te.contentsY(), te.contentsHeight() - te.visibleHeight())
        te.setContentsPos(0, 0)
        settle()
        # A click past the end of the first line puts the cursor there, as
        # the line is laid out on the screen.
        click(te.viewport(), te.visibleWidth() - 4, self.first // 2)
        self.assertEqual(te.getCursorPosition(), (0, len(line(0))))
        te.insert("x")
        self.assertEqual(str(te.text(0)), line(0) + "x")
        self.assertEqual(te.paragraphs(), count)
        te.append(line(count))
        self.assertEqual(te.getCursorPosition(), (0, len(line(0)) + 1))  # not at the end: left alone
        top.close()

    def test_a_cleared_editor_scrolled_down_reads_its_new_size(self):
        top, te = window(QTextEdit)
        te.setTextFormat(Qt.PlainText)
        show(top)
        for n in range(300):
            te.append(line(n))
        te.setContentsPos(0, te.contentsHeight())
        self.assertGreater(te.contentsY(), 0)
        te.clear()
        te.append(line(0))
        self.assertEqual((te.contentsY(), te.contentsHeight()), (0, self.first))
        self.assertEqual(te.contentsWidth(), te.visibleWidth())
        top.close()


class Wide(QListViewItem):
    """An item that measures its third column itself."""

    def width(self, fm, lv, column):
        return 333 if column == 2 else QListViewItem.width(self, fm, lv, column)


class ListViewGeometry(unittest.TestCase):
    COUNT = 300

    def fill(self, v, start, stop):
        items = []
        for n in range(start, stop):
            cls = Wide if n == 280 else QListViewItem
            second = "a far longer text than the others in this column" if n == 250 else "row %d" % n
            items.append(cls(v, "item %d" % n, second, str(n * 7)))
        return items

    def expected_widths(self, v, items, floor):
        fm = QFontMetrics(v.font())
        return [max([floor[c]] + [i.width(fm, v, c) for i in items]) for c in range(3)]

    def shown(self, v):
        out, i = [], v.firstChild()
        while i is not None:
            out.append(i)
            i = i.nextSibling()
        return out

    def check(self, v, items, widths):
        h = v.header()
        self.assertEqual([v.columnWidth(c) for c in range(3)], widths)
        self.assertEqual([h.sectionSize(c) for c in range(3)], widths)
        self.assertEqual([h.sectionPos(c) for c in range(3)], [0, widths[0], widths[0] + widths[1]])
        shown = self.shown(v)
        self.assertEqual(len(shown), len(items))
        row = items[0].height()
        self.assertEqual([v.itemPos(shown[n]) for n in (0, 1, 250)], [0, row, 250 * row])
        self.assertEqual(v.contentsHeight(), len(items) * row)
        frame = 2 * v.frameWidth()
        hint = v.sizeHint()
        self.assertEqual(hint.width(), max(min(sum(widths), 4096) + frame, 100))
        self.assertEqual(hint.height(), max(h.sizeHint().height() + frame + 10 * row, 100))
        if not v.isVisible():
            return  # item rectangles are places in the viewport on the screen
        full = max(sum(widths), v.visibleWidth())
        v.setContentsPos(0, 0)
        r = v.itemRect(shown[0])
        self.assertEqual((r.x(), r.y(), r.width(), r.height()), (0, 0, full, row))
        self.assertFalse(v.itemRect(shown[250]).isValid())  # below the viewport
        v.ensureItemVisible(shown[250])
        r = v.itemRect(shown[250])
        self.assertEqual((r.y(), r.width(), r.height()), (250 * row - v.contentsY(), full, row))
        v.setContentsPos(0, 0)

    def make(self, parent):
        v = QListView(parent)
        for c in range(3):
            v.addColumn("c%d" % c)
        self.floor = [v.columnWidth(c) for c in range(3)]
        return v

    def test_a_fill_read_before_and_after_the_show(self):
        top, v = window(self.make)
        items = self.fill(v, 0, self.COUNT)
        settle()
        widths = self.expected_widths(v, items, self.floor)
        self.assertEqual(widths[2], 333)  # the item far down that measures itself counts
        self.check(v, items, widths)
        show(top)
        self.check(v, items, widths)
        # More items, one wider than all, after the show.
        items += self.fill(v, self.COUNT, self.COUNT + 50)
        items[-1].setText(0, "the widest first column of them all, by far")
        settle()
        widths = self.expected_widths(v, items, widths)
        self.check(v, items, widths)
        # A click on an item makes it the current one.
        fourth = self.shown(v)[3]
        r = v.itemRect(fourth)
        click(v.viewport(), 10, r.y() + r.height() // 2)
        self.assertIs(v.currentItem(), fourth)
        top.close()

    def test_widths_are_read_right_before_the_event_loop_runs(self):
        top, v = window(self.make)
        items = self.fill(v, 0, self.COUNT)
        widths = self.expected_widths(v, items, self.floor)
        self.check(v, items, widths)
        show(top)
        more = self.fill(v, self.COUNT, self.COUNT + 10)
        more[0].setText(1, "longer still than the longest text of the second column")
        items += more
        self.check(v, items, self.expected_widths(v, items, widths))
        top.close()

    def test_widths_of_items_below_the_viewport_settle_without_a_read(self):
        # Nothing reads a width: the view measures what it did not paint by
        # itself once it is up, and its contents grow to the widest item.
        top, v = window(self.make)
        items = self.fill(v, 0, self.COUNT)
        show(top)
        widths = self.expected_widths(v, items, self.floor)
        self.assertTrue(wait_for(lambda: v.contentsWidth() == sum(widths), 10), (v.contentsWidth(), widths))
        self.check(v, items, widths)
        top.close()


class HostileWidths(unittest.TestCase):
    """A width() that reads the view's widths or clears the view while the
    view measures: the view keeps working and nothing crashes."""

    def run_case(self, make_item, before_show, ok):
        top, v = window(lambda parent: QListView(parent))
        v.addColumn("a")
        v.addColumn("b")
        for n in range(200):
            make_item(v, n)
        if before_show:
            v.columnWidth(1)
        show(top)
        v.columnWidth(1)
        settle()
        result = ok(v)
        top.close()
        return result

    def test_cases(self):
        class Reader(QListViewItem):
            def width(self, fm, lv, column):
                lv.columnWidth(0)
                lv.header().sectionSize(1)
                return 40 + column

        class Clearer(QListViewItem):
            def width(self, fm, lv, column):
                lv.clear()
                return 10

        rows = [("reads widths", lambda v, n: Reader(v, "r%d" % n), lambda v: v.columnWidth(1) >= 41),
                ("clears the view", lambda v, n: Clearer(v, "c%d" % n) if n == 150 else QListViewItem(v, "i%d" % n),
                 lambda v: v.childCount() == 0)]
        for name, make, ok in rows:
            for before_show in (True, False):
                with self.subTest(name, before_show=before_show):
                    self.assertTrue(self.run_case(make, before_show, ok))


def main(argv):
    qthost_test.run(argv)
