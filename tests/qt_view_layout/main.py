"""The geometry Python reads from a text edit while it fills: paragraphs,
contents size and cursor positions of an editor that lines are appended to,
read at once after the change, without the event loop running, in a window
not yet shown and then shown: it must be what the whole text gives."""
import subprocess
import unittest

import qthost_test
from qt import *

app = QApplication(["qt_view_layout"])


def settle():
    for _ in range(5):
        app.processEvents()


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
    qthost_test.wait_until(lambda: (settle(), top.isVisible())[1])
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


def main(argv):
    qthost_test.run(argv)
