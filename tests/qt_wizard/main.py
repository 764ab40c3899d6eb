"""QWizard runs inside qthost: stepped through with real clicks on Back, Next
and Finish, pages skipped where Python's appropriate says so, Python's next
and showPage reached from the buttons, Finish only where it is enabled, the
pages the wizard owns, and what it refuses."""
import gc
import subprocess
import unittest
import weakref

import qthost_test
from qthost_test import DELETED, error
from qtgui import STRAY, Later, settle, wait_for
from qt import *

app = QApplication(["qt_wizard"])


def run_loop(ms=100):
    """A short event loop, which also runs the deletions deferred to it."""
    stop = Later(ms, app.exit_loop)
    app.enter_loop()
    stop.timer.stop()


def click(button):
    p = button.mapToGlobal(QPoint(button.width() // 2, button.height() // 2))
    subprocess.Popen(["xdotool", "mousemove", str(p.x()), str(p.y()), "click", "1"])


def buttons(w):
    """What the buttons show on the current page: (back enabled, next shown,
    finish shown and enabled)."""
    f = w.finishButton()
    return (w.backButton().isEnabled(), w.nextButton().isVisible(), f.isVisible() and f.isEnabled())


def run_clicks(w, plan, watchdog_ms=10000):
    """exec_loop of `w`, driven by real clicks: `plan` is a list of (page
    expected, button name); each click waits until its page is current and
    records buttons(w) first. A watchdog ends a stray loop with STRAY."""
    seen = []
    def step():
        if not w.isActiveWindow() or len(seen) == len(plan):
            return False
        page, name = plan[len(seen)]
        if w.currentPage() is not page:
            return False
        seen.append(buttons(w))
        click(getattr(w, name + "Button")())
        return False
    helpers = [Later(150, step, repeat=True),
               Later(watchdog_ms, lambda: w.isVisible() and QDialog.done(w, STRAY))]
    try:
        return w.exec_loop(), seen
    finally:
        for h in helpers:
            h.timer.stop()


class Wizard(QWizard):
    """Three pages; the second is not appropriate while `skip` is set."""

    def __init__(self, skip=True):
        QWizard.__init__(self, None, "wizard", 1)
        self.skip, self.log = skip, []
        self.pages = [QLabel("page %d" % i, None) for i in (1, 2, 3)]
        for i, p in enumerate(self.pages):
            self.addPage(p, "Title %d" % (i + 1))
        self.setFinishEnabled(self.pages[2], 1)
        self.titles = []
        QObject.connect(self, "2selected(const QString&)", self.selectedTitle)
        self.resize(360, 240)

    def selectedTitle(self, title):
        self.titles.append(str(title))

    def appropriate(self, page):
        return not (self.skip and page is self.pages[1])

    def next(self):
        self.log.append("next")
        QWizard.next(self)

    def back(self):
        self.log.append("back")
        QWizard.back(self)

    def showPage(self, page):
        self.log.append(("show", self.indexOf(page)))
        QWizard.showPage(self, page)

    def removePage(self, page):
        self.log.append(("removed", page))
        QWizard.removePage(self, page)

    # Qt keeps its own code for these whatever Python defines.
    def setFinish(self, page, finish):
        self.log.append("setFinish")

    def layOutButtonRow(self, layout):
        self.log.append("layOutButtonRow")


class FlowTest(unittest.TestCase):
    def test_clicked_through_with_a_page_skipped(self):
        w = Wizard()
        p1, p2, p3 = w.pages
        result, seen = run_clicks(w, [(p1, "next"), (p3, "back"), (p1, "next"), (p3, "finish")])
        self.assertEqual(result, QDialog.Accepted)
        # (back enabled, next shown, finish usable): Finish only on the last page.
        self.assertEqual(seen, [(False, True, False), (True, False, True)] * 2)
        self.assertEqual(w.titles, ["Title 1", "Title 3", "Title 1", "Title 3"])
        self.assertEqual(w.log, [("show", 0), "next", ("show", 2), "back", ("show", 0), "next", ("show", 2)])

    def test_every_page_in_turn_and_cancel(self):
        w = Wizard(skip=False)
        p1, p2, p3 = w.pages
        result, seen = run_clicks(w, [(p1, "next"), (p2, "next"), (p3, "cancel")])
        self.assertEqual(result, QDialog.Rejected)
        self.assertEqual(seen, [(False, True, False), (True, True, False), (True, False, True)])
        self.assertEqual(w.titles, ["Title 1", "Title 2", "Title 3"])

    def test_finish_stays_disabled_unless_enabled(self):
        w = QWizard(None, "plain", 1)
        pages = [QLabel(t, None) for t in ("a", "b")]
        for p in pages:
            w.addPage(p, str(p.text()))
        w.show()
        settle()
        w.showPage(pages[1])
        self.assertEqual(buttons(w), (True, False, False))
        w.setFinishEnabled(pages[1], 1)
        self.assertEqual(buttons(w), (True, False, True))
        # A page that may finish early shows Finish beside Next.
        w.setFinishEnabled(pages[0], 1)
        w.showPage(pages[0])
        self.assertEqual(buttons(w), (False, True, True))
        w.hide()

    def test_next_help_and_appropriate_results_from_python(self):
        class Odd(QWizard):
            calls = []
            def next(self):
                self.calls.append("next")
                QWizard.next(self)
                return 1
            def help(self):
                self.calls.append("help")
                QWizard.help(self)
            def appropriate(self, page):
                return "yes"
        w = Odd()
        pages = [QLabel(t, None) for t in ("a", "b")]
        for p in pages:
            w.addPage(p, "t")
        helped = []
        def on_help():
            helped.append(1)
        QObject.connect(w, "2helpClicked()", on_help)
        with qthost_test.stderr() as err:
            w.show()
            settle()
            w.nextButton().animateClick()
            wait_for(lambda: w.currentPage() is pages[1], 3)
            w.helpButton().animateClick()
            wait_for(lambda: helped, 3)
            w.hide()
        # The bad results are reported; Qt took "yes" as true and moved on.
        self.assertIs(w.currentPage(), pages[1])
        self.assertIn("Invalid result type from QWizard.next()", err.getvalue())
        self.assertIn("Invalid result type from QWizard.appropriate()", err.getvalue())
        self.assertEqual((Odd.calls, helped), (["next", "help"], [1]))

    def test_setters_and_queries(self):
        w = QWizard()
        a, b = QLabel("a", None), QLabel("b", None)
        w.addPage(a, "A")
        w.insertPage(b, "B", 0)
        self.assertEqual((w.indexOf(b), w.indexOf(a), w.indexOf(QLabel("x", None)), w.indexOf(None)), (0, 1, -1, -1))
        self.assertIsNone(w.currentPage())
        w.show()
        settle()
        self.assertIs(w.currentPage(), b)
        title = w.title(a)
        self.assertIsInstance(title, QString)
        self.assertEqual(str(title), "A")
        self.assertIsNot(w.title(a), title)
        self.assertTrue(w.title(None).isNull())
        w.setTitle(a, "renamed")
        self.assertEqual(str(w.title(a)), "renamed")
        self.assertIs(w.backButton(), w.backButton())
        self.assertIsInstance(w.nextButton(), QPushButton)
        self.assertEqual(str(w.cancelButton().text()), "&Cancel")
        w.setAppropriate(a, 0)
        self.assertFalse(w.appropriate(a))
        self.assertTrue(w.appropriate(None))
        for setter in (w.setBackEnabled, w.setNextEnabled, w.setHelpEnabled, w.setAppropriate):
            setter(None, 1)       # no page: nothing to change
        w.setNextEnabled(b, 0)
        self.assertFalse(w.nextButton().isEnabled())
        w.setHelpEnabled(b, 0)
        self.assertFalse(w.helpButton().isEnabled())
        w.setFont(QFont("Sans", 15))
        self.assertFalse(w.eventFilter(None, None))
        self.assertFalse(w.eventFilter(a, QEvent(QEvent.User)))
        w.hide()

    def test_signals_python_emits(self):
        w = QWizard()
        got = []
        def on_sel(t):
            got.append(str(t))
        QObject.connect(w, "2selected(const QString&)", on_sel)
        w.emit("2selected(const QString&)", ("t\u00eftle",))
        self.assertEqual(got, ["t\u00eftle"])
        self.assertEqual(error(lambda: w.emit("2selected(const QString&)", (5,)))[0], "TypeError")
        w.emit("2helpClicked()", ())


class OwnPartsTest(unittest.TestCase):
    def test_wizard_lives_on_without_the_parts_it_handed_out(self):
        # The buttons, and the page holder as a plain object, reach Python,
        # which may delete them; the wizard goes on without them.
        parts = [("next", lambda w: w.nextButton()), ("finish", lambda w: w.finishButton()),
                 ("all buttons", lambda w: [w.backButton(), w.nextButton(), w.finishButton(),
                                            w.cancelButton(), w.helpButton()]),
                 ("page holder", lambda w: [w.currentPage().parent()])]
        for name, part in parts:
            with self.subTest(name):
                w = Wizard(skip=False)
                w.show()
                settle()
                got = part(w)
                for obj in got if isinstance(got, list) else [got]:
                    QTimer.singleShot(0, obj, "1deleteLater()")
                run_loop()
                extra = QLabel("extra", None)
                w.addPage(extra, "extra")
                for step in (w.next, w.back, lambda: w.showPage(w.pages[2]), w.hide, w.show,
                             lambda: w.setFinishEnabled(w.pages[2], 0), lambda: w.setFont(QFont("Sans", 9)),
                             lambda: w.removePage(w.pages[0]), lambda: w.setTitle(w.pages[1], "t")):
                    # Only a page deleted with its holder may be refused.
                    self.assertIn(error(step), (None, DELETED))
                    settle()
                if name == "page holder":
                    self.assertEqual(error(lambda: w.pages[1].text()), DELETED)
                    self.assertEqual((w.indexOf(extra), w.currentPage()), (-1, None))
                else:
                    self.assertEqual(str(w.title(w.pages[1])), "t")
                w.hide()


class RefusalTest(unittest.TestCase):
    def test_refused_arguments(self):
        w = QWizard()
        page = QLabel("p", None)
        w.addPage(page, "p")
        gone = QWidget(None)
        QWizard().addPage(gone, "x")     # that wizard goes, and the page with it
        gc.collect()
        cases = [
            ("itself", lambda: w.addPage(w, "x"), "ValueError"),
            ("a widget holding it", lambda: QWizard(page).addPage(w, "x"), "ValueError"),
            ("index required", lambda: w.insertPage(QLabel("q", None), "q"), "TypeError"),
            ("not a widget", lambda: w.addPage(5, "x"), "TypeError"),
            ("a deleted page", lambda: w.addPage(gone, "x"), "RuntimeError"),
            ("no font", lambda: w.setFont(None), "RuntimeError"),
            ("back of no wizard", lambda: QWizard.back(None), "TypeError"),
        ]
        for name, call, kind in cases:
            with self.subTest(name):
                self.assertEqual(error(call)[0], kind)
        w.addPage(None, "none")          # ignored, as is a page given twice
        w.addPage(page, "again")
        self.assertEqual((w.indexOf(page), str(w.title(page))), (0, "p"))


class OwnershipTest(unittest.TestCase):
    def test_pages_belong_to_the_wizard(self):
        w = QWizard()
        class Page(QWidget):
            pass
        kept = Page(None)
        kept.tag = "kept"
        ref = weakref.ref(kept)
        w.addPage(kept, "kept")
        del kept
        gc.collect()
        self.assertEqual(ref().tag, "kept")
        removed = QLabel("removed", None)
        w.addPage(removed, "removed")
        w.removePage(removed)
        self.assertEqual(w.indexOf(removed), -1)
        self.assertFalse(removed.isVisible())
        self.assertIsNotNone(removed.parent())    # still the wizard's
        del w
        gc.collect()
        self.assertIsNone(ref())
        self.assertEqual(error(lambda: removed.text()), DELETED)

    def test_removing_and_deleting_the_current_page(self):
        w = Wizard(skip=False)
        p1, p2, p3 = w.pages
        w.show()
        settle()
        w.showPage(p2)
        w.removePage(p2)
        self.assertIs(w.currentPage(), p1)
        w.showPage(p3)
        p3.close(1)                       # a deleted page leaves the wizard
        run_loop()
        self.assertEqual(error(lambda: p3.text()), DELETED)
        self.assertIs(w.currentPage(), p1)
        self.assertEqual(w.indexOf(p1), 0)
        w.next()                          # only p1 is left: nowhere to go
        self.assertIs(w.currentPage(), p1)
        # A page another wizard takes leaves this one, through removePage.
        other = QWizard()
        other.addPage(p1, "moved")
        self.assertEqual((w.indexOf(p1), other.indexOf(p1)), (-1, 0))
        self.assertIsNone(w.currentPage())
        self.assertEqual(w.log[-1], ("removed", p1))
        w.hide()


def main(argv):
    qthost_test.run(argv)
