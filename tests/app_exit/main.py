"""Programs that end as they should, each run to its end with its exit status
and output checked: a tray program whose idle watchers and looping sound are
still busy when it quits from its menu, daemon threads inside binding calls
as main returns, and a worker posting events while the application object
goes."""
import os
import signal
import subprocess
import tempfile
import unittest

import qthost_test
from qthost_test import make_app, run_qthost

CRASH_MARKS = ("terminate called", "Aborted", "core dumped") + qthost_test.SANITIZER_MARKS

# Idle watchers as an application has them: daemon threads that wait for
# input or for its absence for as long as the program runs, so they are
# inside a wait when it ends and it can never terminate the input devices;
# and a sound that loops until the program ends.
TRAY = r'''
import os, threading, wave
import _w32
from qt import *

SND_ASYNC, SND_LOOP, SND_FILENAME = 1, 8, 0x20000


def watch(wait):
    while True:
        wait(60000)


def main(argv):
    app = QApplication(argv)
    sound = os.path.join(os.getcwd(), "loop.wav")
    with wave.open(sound, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(bytes(16000))
    print("input", _w32.InitDirectInput())
    print("sound", _w32.PlaySound(sound, None, SND_FILENAME | SND_LOOP | SND_ASYNC))
    for wait in (_w32.WaitForIdle, _w32.WaitForInputActivity):
        threading.Thread(target=watch, args=(wait,), daemon=True).start()
    pixmap = QPixmap(16, 16)
    pixmap.fill(QColor(255, 0, 0))
    menu = QPopupMenu()
    menu.insertItem("Quit", app, "1quit()")
    icon = TrayIcon(pixmap, "watching", menu)
    icon.show()
    app.exec_loop()
    print("quit from the menu", flush=True)
'''


def red_centre(env):
    """Where the red icon shows in the tray's strip of that display, or None."""
    out = subprocess.run(["import", "-window", "root", "-depth", "8", "-crop", "400x40+880+0", "ppm:-"],
                         capture_output=True, timeout=30, env=env).stdout
    if not out:
        return None
    width, height, data = qthost_test.read_ppm(out)
    red = [(880 + i % width, i // width) for i in range(width * height) if data[3 * i:3 * i + 3] == b"\xff\x00\x00"]
    if len(red) < 200:
        return None
    return sum(x for x, _ in red) // len(red), sum(y for _, y in red) // len(red)


class TrayProgram(unittest.TestCase):
    def test_quit_from_the_menu_with_watchers_waiting_and_a_sound_playing(self):
        app = make_app({"main.py": TRAY})
        alsa = os.path.join(app, "asound.conf")
        with open(alsa, "w") as f:
            f.write("</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n")
        for window_manager in (True, False):
            with self.subTest(window_manager=window_manager), \
                    qthost_test.display_of_its_own(window_manager) as extra:
                env = dict(os.environ, **extra, ALSA_CONFIG_PATH=alsa)
                env.pop("PYTHONOPTIMIZE", None)
                tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                         "--width", "72", "--height", "24", "--SetDockType", "true",
                                         "--transparent", "false", "--tint", "0x000000"],
                                        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                program = None
                try:
                    self.assertTrue(qthost_test.wait_until(lambda: subprocess.run(
                        ["xdotool", "search", "--class", "trayer"], env=env, capture_output=True).returncode == 0))
                    program = subprocess.Popen([qthost_test.QTHOST], cwd=app, env=env, stdout=subprocess.PIPE,
                                               stderr=subprocess.PIPE, text=True, errors="replace")
                    centre = qthost_test.wait_until(lambda: red_centre(env), 20)
                    self.assertIsNotNone(centre, "the icon never docked")
                    subprocess.run(["xdotool", "mousemove", "--sync", *map(str, centre), "click", "3"],
                                   env=env, check=True, timeout=20)
                    # The menu takes the keyboard as it opens: its first item, chosen.
                    subprocess.run(["xdotool", "sleep", "0.5", "key", "--delay", "100", "Down", "Return"],
                                   env=env, check=True, timeout=20)
                    out, err = program.communicate(timeout=30)
                finally:
                    if program and program.poll() is None:
                        program.kill()
                        program.communicate()
                    tray.kill()
                    tray.wait()
                self.assertEqual((program.returncode, out.splitlines()),
                                 (0, ["input 1", "sound 1", "quit from the menu"]), err)
                for mark in CRASH_MARKS:
                    self.assertNotIn(mark, err)


def run_to_the_end(test, source, args=(), runs=1, expected_out=()):
    """Runs the program `runs` times; each must end with status 0 and exactly
    that output, and report no crash or Python error."""
    app = make_app({"main.py": source})
    for run in range(runs):
        proc = run_qthost(app, args, env={"QT_QPA_PLATFORM": "offscreen"}, timeout=30)
        test.assertEqual((proc.returncode, proc.stdout.splitlines()), (0, list(expected_out)),
                         f"run {run + 1} of {runs}: {proc.stderr}")
        for mark in CRASH_MARKS + ("Traceback",):
            test.assertNotIn(mark, proc.stderr, f"run {run + 1} of {runs}")


# Daemon threads busy in calls that release the interpreter lock as main
# returns: native calls, and calls from Qt into Python (a deleted object's
# destroyed() reaching a Python slot) inside such a call, where the
# interpreter may end the thread inside the slot's Python code. The threads
# that connect and delete objects at once also change the slot proxies'
# list at once, from inside native calls.
DAEMONS = r'''
import threading, time
from qt import *


def objects():
    while True:
        o = QObject(None, "made")
        o.setName("renamed")
        o.blockSignals(o.parent() is None)


def signals():
    heard = []
    def slot():
        heard.append(1)
    while True:
        o = QObject(None)
        QObject.connect(o, "2destroyed()", slot)
        del o


def main(argv):
    for work in (objects, objects, signals, signals, signals, signals):
        threading.Thread(target=work, daemon=True).start()
    time.sleep(0.2)
    print("main returns")
'''


class DaemonThreads(unittest.TestCase):
    def test_inside_binding_calls_as_main_returns(self):
        # Each run ended with an abort about every second time; later about
        # one in forty aborted inside a slot, and on the sanitizer build one
        # in sixty reported the proxies' list written by two threads, and as
        # many read through the gone interpreter's state once a daemon thread
        # came back from a native call after finalisation.
        run_to_the_end(self, DAEMONS, runs=12, expected_out=["main returns"])


# A worker posts custom events with Python data while main lets the
# application go (by returning, or with del); it goes on posting after.
POSTING = r'''
import threading, time
from qt import *


class Receiver(QObject):
    def __init__(self):
        QObject.__init__(self, None)
        self.got = 0

    def customEvent(self, e):
        self.got += 1


def main(argv):
    daemon, how = argv[1] == "daemon", argv[2]
    app = QApplication(argv[:1])
    receiver = Receiver()
    posts = [0]

    # A worker that is not a daemon ends by itself two seconds after the
    # events were delivered, so it is still posting when the application goes.
    end = [None]

    def post():
        while daemon or end[0] is None or time.monotonic() < end[0]:
            postThreadEvent(receiver, QCustomEvent(1001, ["data"]))
            threadPostEventTriggerHack(receiver)
            posts[0] += 1
        print("worker ends", flush=True)

    threading.Thread(target=post, daemon=daemon).start()
    while receiver.got < 200:
        app.processEvents()
    end[0] = time.monotonic() + 2
    print("delivered", flush=True)
    if how == "del":
        del app
        before = posts[0]
        time.sleep(0.2)
        print("posting goes on", posts[0] > before, flush=True)
'''


class PostingWorker(unittest.TestCase):
    def test_the_application_goes_while_a_worker_posts(self):
        cases = [
            ("daemon", "return", ["delivered"]),
            ("daemon", "del", ["delivered", "posting goes on True"]),
            ("worker", "return", ["delivered", "worker ends"]),
            ("worker", "del", ["delivered", "posting goes on True", "worker ends"]),
        ]
        for kind, how, out in cases:
            with self.subTest(kind=kind, how=how):
                run_to_the_end(self, POSTING, [kind, how], runs=3, expected_out=out)


# What the README says an application does instead of what python3 allows.
RESTART = r'''
import os, sys
def main(argv):
    print(argv[1:], flush=True)
    if os.environ.get("RESTARTED") != "2":
        os.environ["RESTARTED"] = str(int(os.environ.get("RESTARTED", "0")) + 1)
        os.execv(sys.executable, [sys.executable] + sys.argv[1:])
'''

FORK = r'''
import multiprocessing
def target(queue):
    queue.put("the target ran")
def main(argv):
    context = multiprocessing.get_context("fork")
    queue = context.Queue()
    child = context.Process(target=target, args=(queue,))
    child.start()
    print(queue.get(timeout=20))
    child.join()
    print("exit code", child.exitcode)
'''

CTRL_C = r'''
import signal
from qt import *
def main(argv):
    app = QApplication(argv)
    signal.signal(signal.SIGINT, lambda *args: qApp.quit())
    timer = QTimer()
    ticks = []
    def tick():  # Python runs the handler once Python code runs
        if not ticks:
            print("waiting", flush=True)
        ticks.append(1)
    QObject.connect(timer, "2timeout()", tick)
    timer.start(200)
    app.exec_loop()
    print("ended by Ctrl+C")
'''


class InsteadOfPython3(unittest.TestCase):
    def test_restart_with_the_arguments_after_the_first(self):
        proc = run_qthost(make_app({"main.py": RESTART}), ["a", "-c"], env={"RESTARTED": None})
        self.assertEqual((proc.returncode, proc.stdout.splitlines()), (0, ["['a', '-c']"] * 3), proc.stderr)

    def test_the_fork_start_method_runs_the_target(self):
        proc = run_qthost(make_app({"main.py": FORK}))
        self.assertEqual((proc.returncode, proc.stdout.splitlines()), (0, ["the target ran", "exit code 0"]),
                         proc.stderr)

    def test_ctrl_c_quits_the_loop_through_a_handler(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env.pop("PYTHONOPTIMIZE", None)
        program = subprocess.Popen([qthost_test.QTHOST], cwd=make_app({"main.py": CTRL_C}), env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            self.assertEqual(program.stdout.readline(), "waiting\n")
            program.send_signal(signal.SIGINT)
            out, err = program.communicate(timeout=20)
        finally:
            if program.poll() is None:
                program.kill()
                program.communicate()
        self.assertEqual((program.returncode, out), (0, "ended by Ctrl+C\n"), err)


def main(argv):
    qthost_test.run(argv)
