"""QTimer: repeating and single-shot timeouts to Python callables and Qt
slots, stopping from the slot, and receivers that are gone."""
import gc
import time
import unittest

import qthost_test
from qt import *

app = QApplication(["qt_timer"])


def spin(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        app.processEvents()
        time.sleep(0.002)


class Timer(unittest.TestCase):
    def test_repeating(self):
        t = QTimer()
        hits = []
        hit = lambda: hits.append(1)  # connections hold callables weakly
        QObject.connect(t, "2timeout()", hit)
        self.assertIsInstance(t.start(20), int)
        self.assertTrue(t.isActive())
        start = time.monotonic()
        spin(0.5)
        elapsed = time.monotonic() - start
        t.stop()
        self.assertFalse(t.isActive())
        self.assertGreaterEqual(len(hits), 5)
        self.assertLessEqual(len(hits), elapsed / 0.02 + 1)

    def test_single_shot_flag_and_stop_in_slot(self):
        t = QTimer()
        hits = []

        def fire():
            hits.append(1)
            t.stop()
        QObject.connect(t, "2timeout()", fire)
        t.start(5)
        spin(0.2)
        self.assertEqual(hits, [1])
        t2 = QTimer()
        once = []
        hit = lambda: once.append(1)
        QObject.connect(t2, "2timeout()", hit)
        t2.start(5, True)
        spin(0.2)
        self.assertEqual(once, [1])
        self.assertFalse(t2.isActive())

    def test_static_single_shot(self):
        hits = []
        # The lambda is held by nobody else: the shot must keep it.
        QTimer.singleShot(0, lambda: hits.append("zero"))
        gc.collect()
        QTimer.singleShot(10, lambda *a: hits.append(a))
        target = QTimer()
        QTimer.singleShot(10, target, "1start()")
        spin(0.3)
        self.assertEqual(sorted(map(str, hits)), ["()", "zero"])
        self.assertTrue(target.isActive())
        target.stop()

    def test_emit_and_parent(self):
        parent = QObject()
        t = QTimer(parent, "child")
        hits = []
        hit = lambda: hits.append(1)
        QObject.connect(t, "2timeout()", hit)
        t.emit("2timeout()", ())
        self.assertEqual(hits, [1])
        del t
        gc.collect()
        self.assertEqual(len([c for c in [parent] if c]), 1)

    def test_receivers_gone(self):
        target = QTimer()
        QTimer.singleShot(10, target, "1start()")
        del target
        gc.collect()
        t = QTimer()

        class Receiver:
            def slot(self):
                raise AssertionError("a receiver that is gone was called")
        r = Receiver()
        QObject.connect(t, "2timeout()", r.slot)
        del r
        gc.collect()
        t.start(5)
        spin(0.1)
        t.stop()

    def test_bad_arguments(self):
        for n, (call, kind) in enumerate(((lambda: QTimer.singleShot(None, lambda: 0), TypeError),
                                          (lambda: QTimer.singleShot(10, None), TypeError),
                                          (lambda: QTimer.singleShot(10, 5), TypeError),
                                          (lambda: QTimer.singleShot(10, QString("x"), "1x()"), TypeError),
                                          (lambda: QTimer(5), TypeError), (lambda: QTimer().start("x"), TypeError))):
            with self.subTest(n):
                self.assertRaises(kind, call)

    def test_receiver_taken_as_for_a_connection(self):
        sender = QTimer()
        # None is no receiver: refused by its type, as connect refuses it.
        for name, call in (("single shot", lambda: QTimer.singleShot(10, None, "1start()")),
                           ("connect", lambda: QObject.connect(sender, "2timeout()", None, "1start()"))):
            with self.subTest(name):
                self.assertEqual(qthost_test.error(call)[0], "TypeError")
        parent = QObject()
        gone = QTimer(parent)
        del parent
        gc.collect()
        self.assertEqual(qthost_test.error(lambda: QTimer.singleShot(10, gone, "1start()")), qthost_test.DELETED)


def main(argv):
    qthost_test.run(argv)
