"""_w32 window functions against real X windows (xmessage under the test's
window manager), compared with what xdotool, xwininfo and xprop report."""
import json
import os
import re
import subprocess
import tempfile
import threading
import time
import unittest

import _w32
import qthost_test
from qthost_test import wait_until

SWP_NOSIZE, SWP_NOMOVE, SWP_NOZORDER, SWP_NOACTIVATE = 1, 2, 4, 0x10
FORGED = "_ffffff1f_p_void"


def xid(handle):
    return int.from_bytes(bytes.fromhex(handle[1:9]), "little")


def pointer(window_id):
    return "_" + window_id.to_bytes(4, "little").hex() + "_p_void"


def tool(*argv):
    return subprocess.run(argv, capture_output=True, text=True, timeout=20).stdout


def xprop(handle, prop):
    return tool("xprop", "-id", str(xid(handle)), prop)


def frame_rect(handle):
    """(left, top, right, bottom) of the window's frame, from xwininfo and xprop."""
    info = tool("xwininfo", "-id", str(xid(handle)))
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    w = int(re.search(r"Width:\s+(\d+)", info).group(1))
    h = int(re.search(r"Height:\s+(\d+)", info).group(1))
    m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", xprop(handle, "_NET_FRAME_EXTENTS"))
    left, right, top, bottom = map(int, m.groups()) if m else (0, 0, 0, 0)
    return (x - left, y - top, x + w + right, y + h + bottom)


class XMessage:
    def __init__(self, title):
        self.proc = subprocess.Popen(["xmessage", "-name", "qthostprobe", "-title", title, "probe window " + title],
                                     stderr=subprocess.DEVNULL)
        self.handle = wait_until(lambda: _w32.Win32FindWindowByCaption(title), timeout=15)
        assert self.handle, "the window did not appear"
        wait_until(lambda: "IsViewable" in tool("xwininfo", "-id", str(xid(self.handle))))

    def close(self):
        self.proc.kill()
        self.proc.wait()


class Windows(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.win = XMessage("Qthost Probe One")
        cls.other = XMessage("Qthost Probe Two")

    @classmethod
    def tearDownClass(cls):
        cls.win.close()
        cls.other.close()

    def activate(self, handle):
        self.assertEqual(_w32.Win32SetWindowPos(handle, -5, 0, 0, 0, 0, 0), 1)
        self.assertTrue(wait_until(lambda: tool("xdotool", "getactivewindow").strip() == str(xid(handle))))

    def test_find_window(self):
        h = self.win.handle
        cases = [
            ("class by instance name", _w32.Win32FindWindow("qthostprobe"), None),
            ("class in other case", _w32.Win32FindWindow("XMESSAGE"), None),
            ("caption in other case", _w32.Win32FindWindowByCaption("qthost probe ONE"), h),
            ("unknown class", _w32.Win32FindWindow("no-such-class"), "none"),
            ("unknown caption", _w32.Win32FindWindowByCaption("no such caption"), "none"),
        ]
        for name, found, expected in cases:
            with self.subTest(name):
                if expected == "none":
                    self.assertIsNone(found)
                elif expected is None:
                    self.assertIn(found, (self.win.handle, self.other.handle))
                else:
                    self.assertEqual(found, expected)
        self.assertIn("qthostprobe", xprop(h, "WM_CLASS"))

    def test_foreground_follows_activation(self):
        for w in (self.win, self.other, self.win):
            with self.subTest(window=w.handle):
                self.activate(w.handle)
                self.assertEqual(_w32.GetForegroundWindow(), w.handle)
        self.assertIsNone(_w32.Win32GetActiveWindow(), "no window of this process is active")
        self.assertEqual(_w32.Win32FlashWindow(self.win.handle, 0), 1, "was active")
        self.assertEqual(_w32.Win32FlashWindow(self.other.handle, 0), 0)

    def test_rect_and_position_include_the_frame(self):
        h = self.win.handle
        self.assertEqual(_w32.GetWindowRect(h), frame_rect(h))
        cases = [
            ("move and size", (0, 140, 150, 420, 260, SWP_NOZORDER), (140, 150, 560, 410)),
            ("move only, size ignored", (0, 60, 70, 1, 1, SWP_NOSIZE | SWP_NOZORDER), (60, 70, 480, 330)),
            ("size only", (0, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER), (60, 70, 360, 270)),
            ("-5 with flags: an ordinary move", (-5, 200, 210, 0, 0, SWP_NOSIZE | SWP_NOZORDER),
             (200, 210, 500, 410)),
        ]
        for name, args, expected in cases:
            with self.subTest(name):
                self.assertEqual(_w32.Win32SetWindowPos(h, *args), 1)
                self.assertTrue(wait_until(lambda: frame_rect(h) == expected), (frame_rect(h), expected))
                self.assertEqual(_w32.GetWindowRect(h), expected)

    def test_limits_and_odd_siblings(self):
        # The X protocol carries 16-bit positions and sizes: the window is placed
        # as near as it can be. Only another top-level window can be the one it
        # goes below; the window manager must outlive every call, so an
        # ordinary move still works afterwards.
        h = self.win.handle
        lo, hi = -2**31, 2**31 - 1
        root = int(tool("xwininfo", "-root").split("Window id: ")[1].split()[0], 16)
        below = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE
        cases = [
            ("largest", (0, hi, hi, hi, hi, SWP_NOZORDER), 1),
            ("smallest", (0, lo, lo, lo, lo, SWP_NOZORDER), 1),
            ("mixed", (0, lo, hi, hi, lo, SWP_NOZORDER), 1),
            ("below another window", (xid(self.other.handle), 0, 0, 0, 0, below), 1),
            ("below itself", (xid(h), 0, 0, 0, 0, below), 1),
            ("below the root", (root, 0, 0, 0, 0, below), 0),
            ("below the largest id", (hi, 0, 0, 0, 0, below), 0),
            ("below the smallest id", (lo, 0, 0, 0, 0, below), 0),
            ("below no window, moving", (2, 10, 10, 100, 100, 0), 0),
        ]
        for name, args, expected in cases:
            with self.subTest(name):
                self.assertEqual(_w32.Win32SetWindowPos(h, *args), expected)
                self.assertEqual(len(_w32.GetWindowRect(h)), 4)
        self.assertEqual(_w32.Win32SetWindowPos(h, 0, 100, 110, 420, 260, SWP_NOZORDER), 1)
        self.assertTrue(wait_until(lambda: frame_rect(h) == (100, 110, 520, 370)), frame_rect(h))
        check = tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").split("#")[-1].strip()
        if check.startswith("0x"):
            self.assertIn("Map State", tool("xwininfo", "-id", check), "the window manager is gone")

    def test_topmost_and_styles(self):
        h = self.win.handle
        self.assertEqual(_w32.GetWindowLong(h, -16) & 0x10000000, 0x10000000, "WS_VISIBLE")
        flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE
        self.assertEqual(_w32.Win32SetWindowPos(h, -1, 0, 0, 0, 0, flags), 1)
        self.assertTrue(wait_until(lambda: "_NET_WM_STATE_ABOVE" in xprop(h, "_NET_WM_STATE")))
        self.assertEqual(_w32.GetWindowLong(h, -20), 8, "WS_EX_TOPMOST")
        self.assertEqual(_w32.Win32SetWindowPos(h, -2, 0, 0, 0, 0, flags), 1)
        self.assertTrue(wait_until(lambda: "_NET_WM_STATE_ABOVE" not in xprop(h, "_NET_WM_STATE")))
        self.assertEqual(_w32.GetWindowLong(h, -20), 0)

    def test_flash_sets_and_clears_urgency(self):
        h = self.other.handle
        self.activate(self.win.handle)
        self.assertEqual(_w32.Win32FlashWindow(h, 1), 0)
        self.assertIn("urgency hint bit is set", xprop(h, "WM_HINTS").lower())
        _w32.Win32FlashWindow(h, 0)
        self.assertNotIn("urgency", xprop(h, "WM_HINTS").lower())

    def test_owner_process_and_device_caps(self):
        self.assertEqual(_w32.Win32GetWindowThreadProcessId(self.win.handle), self.win.proc.pid)
        dc = _w32.GetWindowDC(self.win.handle)
        self.assertTrue(dc)
        width, height = map(int, re.search(r"dimensions:\s+(\d+)x(\d+)", tool("xdpyinfo")).groups())
        self.assertEqual([_w32.GetDeviceCaps(dc, i) for i in (8, 10, 12, 14, 88)], [width, height, 32, 1, 96])
        self.assertEqual(_w32.GetDeviceCaps(FORGED, 8), 0)
        self.assertIn("root window", tool("xwininfo", "-id", str(xid(_w32.GetDesktopWindow()))))

    def test_big_icon_from_an_icon_file(self):
        ico = os.path.join(tempfile.mkdtemp(), "app.ico")
        subprocess.run(["convert", "-size", "48x48", "xc:#ff0000", "-define", "icon:auto-resize=48,16", ico],
                       check=True)
        self.assertIsNone(_w32.SendMessageWin32BigIcon(self.win.handle, ico))
        self.assertIn("Icon (48 x 48)", xprop(self.win.handle, "_NET_WM_ICON")[:200])
        self.assertIsNone(_w32.SendMessageWin32BigIcon(self.win.handle, "/nonexistent.ico"))
        self.assertIn("Icon (48 x 48)", xprop(self.win.handle, "_NET_WM_ICON")[:200], "a missing file keeps it")

    def test_forged_and_null_handles_fail(self):
        cases = [
            ("rect", lambda: _w32.GetWindowRect(FORGED), None),
            ("position", lambda: _w32.Win32SetWindowPos(FORGED, 0, 1, 1, 1, 1, 0), 0),
            ("show", lambda: _w32.Win32SetWindowPos(FORGED, -5, 0, 0, 0, 0, 0), 0),
            ("style", lambda: _w32.GetWindowLong(FORGED, -16), 0),
            ("flash", lambda: _w32.Win32FlashWindow(FORGED, 1), 0),
            ("owner", lambda: _w32.Win32GetWindowThreadProcessId(None), 0),
            ("dc", lambda: _w32.GetWindowDC(FORGED), None),
            ("same null handle", lambda: _w32.IsHwndEqual(None, "NULL"), 1),
            ("different handles", lambda: _w32.IsHwndEqual(self.win.handle, self.other.handle), 0),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                self.assertEqual(call(), expected)
        with self.assertRaises(TypeError):
            _w32.GetWindowRect(12)

    def test_convert_window_id(self):
        self.assertEqual(_w32.Win32ConvertHwndPointerToVoidPointer(xid(self.win.handle)), self.win.handle)
        self.assertIsNone(_w32.Win32ConvertHwndPointerToVoidPointer(0))
        for bad in ("_30004000_p_void", b"abcd", object(), 1.0):
            with self.subTest(bad=bad), self.assertRaises(TypeError):
                _w32.Win32ConvertHwndPointerToVoidPointer(bad)


# Shows a main window of the toolkit (which asks for static gravity), moves
# it with Win32SetWindowPos and prints what GetWindowRect reads back.
QT_PLACE = """
import json, sys, time
import _w32
from qt import *

app = QApplication(["place"])
w = QMainWindow()
w.setCaption("Qthost Place")
w.resize(320, 240)
w.show()


def until(test, timeout=10):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        app.processEvents()
        if test():
            return True
        time.sleep(0.02)
    return False


def steady():
    # The frame is in place once the rectangle reads the same for a while.
    last = [None, 0]
    def same():
        now = _w32.GetWindowRect(h)
        last[1] = last[1] + 1 if now == last[0] else 0
        last[0] = now
        return last[1] >= 15
    until(same)
    return list(last[0])


def main(argv):
    global h
    until(lambda: w.isVisible())
    h = _w32.Win32ConvertHwndPointerToVoidPointer(int(w.winId()))
    steady()
    out = {"moves": [], "again": []}
    for x, y in ((300, 200), (120, 90)):
        _w32.Win32SetWindowPos(h, 0, x, y, 0, 0, 5)
        out["moves"].append(steady())
    place = out["moves"][-1]
    for _ in range(3):
        _w32.Win32SetWindowPos(h, 0, place[0], place[1], 0, 0, 5)
        out["again"].append(steady())
    _w32.Win32SetWindowPos(h, 0, 150, 160, 400, 300, 4)
    out["sized"] = steady()
    print(json.dumps(out))
"""


class WindowPlace(unittest.TestCase):
    """A window of this toolkit moved with Win32SetWindowPos reads back the
    same place from GetWindowRect, with a window manager and without."""

    def test_a_toolkit_window_round_trips(self):
        app_dir = qthost_test.make_app({"main.py": QT_PLACE})
        for manager in (True, False):
            with self.subTest(window_manager=manager), qthost_test.display_of_its_own(manager) as env:
                r = qthost_test.run_qthost(app_dir, env=env, timeout=90)
                self.assertEqual(r.returncode, 0, r.stderr)
                got = json.loads(r.stdout.strip().splitlines()[-1])
                left, top, right, bottom = got["moves"][0]
                w, h = right - left, bottom - top
                self.assertEqual(got["moves"], [[300, 200, 300 + w, 200 + h], [120, 90, 120 + w, 90 + h]])
                self.assertGreaterEqual((w, h), (320, 240))
                self.assertEqual(got["again"], [got["moves"][-1]] * 3, "no creep")
                self.assertEqual(got["sized"], [150, 160, 550, 460])


class MessageBoxes(unittest.TestCase):
    def answer(self, caption, keys):
        def press():
            h = wait_until(lambda: _w32.Win32FindWindowByCaption(caption), timeout=20)
            if h:
                subprocess.run(["xdotool", "windowactivate", "--sync", str(xid(h))], timeout=20)
                time.sleep(0.3)
                subprocess.run(["xdotool", "key", keys], timeout=20)
        t = threading.Thread(target=press)
        t.start()
        return t

    def test_buttons_and_answers(self):
        cases = [
            ("MB_OK, Return", 0, "Return", 1),
            ("MB_OKCANCEL, Escape", 1, "Escape", 2),
            ("MB_YESNO, Return", 4, "Return", 6),
            ("MB_YESNO | MB_DEFBUTTON2, Return", 4 | 0x100, "Return", 7),
            ("MB_YESNOCANCEL | MB_ICONQUESTION, Escape", 3 | 0x20, "Escape", 2),
            ("MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, Return", 2 | 0x200, "Return", 5),
        ]
        for n, (name, flags, keys, expected) in enumerate(cases):
            with self.subTest(name):
                caption = f"Qthost Question {n}"
                t = self.answer(caption, keys)
                self.assertEqual(_w32.MessageBox(None, "Proceed?", caption, flags), expected)
                t.join()

    def test_other_threads_run_during_the_box(self):
        ticks = []
        stop = threading.Event()

        def tick():
            while not stop.is_set():
                ticks.append(1)
                time.sleep(0.05)
        ticker = threading.Thread(target=tick)
        ticker.start()
        time.sleep(0.1)
        t = self.answer("Qthost Lock", "Return")
        before = len(ticks)
        self.assertEqual(_w32.MessageBox(None, "Wait", "Qthost Lock", 0), 1)
        during = len(ticks) - before
        stop.set()
        ticker.join()
        t.join()
        self.assertGreater(during, 5, "the interpreter lock was held by the box")

    def test_invalid_type_or_owner_fails(self):
        self.assertEqual(_w32.MessageBox(None, "x", "y", 9), 0)
        self.assertEqual(_w32.MessageBox(FORGED, "x", "y", 0), 0)


def main(argv):
    qthost_test.run(argv)
