"""_w32 idle detection, driven by XTest input from xdotool."""
import subprocess
import threading
import time
import unittest

import _w32
import qthost_test


def later(seconds, *argv):
    t = threading.Timer(seconds, lambda: subprocess.run(["xdotool", *argv], timeout=20))
    t.start()
    return t


def drain():
    """Resets the events that input before the test left signalled."""
    while _w32.WaitForInputActivity(0):
        pass


def timed(call, *args):
    start = time.monotonic()
    result = call(*args)
    return result, time.monotonic() - start


class BeforeInitialisation(unittest.TestCase):
    def test_waits_fail_at_once(self):
        _w32.TerminateDirectInput()
        self.assertIsNone(_w32.TerminateDirectInput(), "twice in a row")
        result, took = timed(_w32.WaitForInputActivity, 2000)
        self.assertEqual(result, 1, "a failed wait counts as activity")
        self.assertLess(took, 0.5)
        result, took = timed(_w32.WaitForIdle, 2000)
        self.assertIsNone(result)
        self.assertLess(took, 0.5, "WaitForIdle returns instead of spinning")


class Activity(unittest.TestCase):
    def setUp(self):
        self.assertEqual(_w32.InitDirectInput(), 1)
        self.assertEqual(_w32.InitDirectInput(), 1, "a second initialisation keeps the ready devices")
        drain()

    def tearDown(self):
        _w32.TerminateDirectInput()

    def test_input_within_the_wait(self):
        # Input goes to the screen's far corner, away from other tests' windows.
        subprocess.run(["xdotool", "mousemove", "--sync", "1270", "1015"], timeout=20)
        cases = [
            ("pointer moved", ("mousemove", "--sync", "1275", "1020")),
            ("pointer moved relatively", ("mousemove_relative", "--", "-5", "-5")),
            ("key pressed", ("key", "shift")),
            ("button clicked", ("click", "1")),
        ]
        for name, argv in cases:
            with self.subTest(name):
                drain()
                t = later(0.3, *argv)
                result, took = timed(_w32.WaitForInputActivity, 5000)
                t.join()
                self.assertEqual(result, 1)
                self.assertLess(took, 1.3)

    def test_no_input_times_out(self):
        result, took = timed(_w32.WaitForInputActivity, 1000)
        self.assertEqual(result, 0)
        self.assertGreaterEqual(took, 0.95)

    def test_idle_after_input_stops(self):
        last_key = []

        def type_for(seconds):
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                subprocess.run(["xdotool", "key", "shift"], timeout=20)
                last_key.append(time.monotonic())
                time.sleep(0.1)
        typist = threading.Thread(target=type_for, args=(1.0,))
        typist.start()
        _w32.WaitForIdle(500)
        returned = time.monotonic()
        typist.join()
        self.assertGreater(returned - last_key[-1], 0.45, "returned while input went on")
        self.assertLess(returned - last_key[-1], 1.5)

    def test_timeout_changed_from_another_thread(self):
        setter = threading.Timer(0.2, _w32.SetWaitForIdleTimeout, (100,))
        setter.start()
        t = later(0.4, "key", "shift")
        result, took = timed(_w32.WaitForIdle, 60000)
        self.assertLess(took, 5, "the new timeout applies from the next round")
        setter.join()
        t.join()

    def test_termination_during_a_wait(self):
        for call, ms in ((_w32.WaitForIdle, -1), (_w32.WaitForInputActivity, 30000)):
            with self.subTest(call.__name__):
                self.assertEqual(_w32.InitDirectInput(), 1)
                drain()
                stopper = threading.Timer(0.3, _w32.TerminateDirectInput)
                stopper.start()
                _, took = timed(call, ms)
                stopper.join()
                self.assertLess(took, 2)


def main(argv):
    qthost_test.run(argv)
