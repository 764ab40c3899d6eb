"""QObject's signal and slot interface: connections to Python callables and
Python signals, the retry with fewer arguments, weak receivers, the current
sender, disconnection, and errors, run inside qthost."""
import gc
import os
import sys
import tempfile
import threading
import unittest

import qthost_test
from qthost_test import DELETED, error, stderr
from qt import *

app = QApplication(["qt_object"])


class Receiver:
    def __init__(self):
        self.calls = []

    def slot(self, *args):
        self.calls.append(args)


class PythonSignals(unittest.TestCase):
    def test_receivers_newest_first(self):
        o, order = QObject(), []
        r = Receiver()
        QObject.connect(o, "9sig", lambda *a: order.append(("lambda", a)))  # collected at once
        QObject.connect(o, "9sig", r.slot)
        def f(a, b): order.append(("f", a, b))
        self.assertIs(QObject.connect(o, "9sig", f), True)
        o.emit("9sig", (1, 2))
        self.assertEqual(order, [("f", 1, 2)])
        self.assertEqual(r.calls, [(1, 2)])

    def test_retry_with_fewer_arguments(self):
        o, got = QObject(), []
        def none(): got.append("none")
        def one(a): got.append(("one", a))
        QObject.connect(o, "9a", none)
        QObject.connect(o, "9b", one)
        with stderr() as err:
            o.emit("9a", (1, 2, 3))
            o.emit("9b", (1, 2, 3))
        self.assertEqual(got, ["none", ("one", 1)])
        self.assertEqual(err.getvalue(), "")

    def test_type_error_inside_the_slot_is_not_retried(self):
        o, calls = QObject(), []
        def bad(*a):
            calls.append(a)
            raise TypeError("inside")
        QObject.connect(o, "9s", bad)
        self.assertEqual(error(lambda: o.emit("9s", (1,))), ("TypeError", "inside"))
        self.assertEqual(calls, [(1,)])

    def test_dead_receiver_is_skipped(self):
        o, r = QObject(), Receiver()
        QObject.connect(o, "9s", r.slot)
        del r
        gc.collect()
        with stderr() as err:
            o.emit("9s", (1,))
        self.assertEqual(err.getvalue(), "")

    def test_builtin_bound_methods(self):
        # Python makes `got.append` anew on each look-up: the connection must
        # not hang on the temporary one it was given.
        o, got, kept = QObject(), [], set()
        label = QLabel(None)
        QObject.connect(o, "9s", got.append)  # a list has no weak references: held as it is
        QObject.connect(o, "9s", kept.add)    # a set has: held weakly
        QObject.connect(o, "9s", label.setText)
        o.emit("9s", ("7",))
        self.assertEqual((got, kept, str(label.text())), (["7"], {"7"}, "7"))
        watch = QObject()
        QObject.connect(watch, "2destroyed()", got.clear)
        del watch
        self.assertEqual(got, [])
        self.assertIs(QObject.disconnect(o, "9s", got.append), True)
        o.emit("9s", ("8",))
        self.assertEqual((got, kept, str(label.text())), ([], {"7", "8"}, "8"))
        del kept, label
        gc.collect()
        with stderr() as err:
            o.emit("9s", ("9",))
        self.assertEqual(err.getvalue(), "")

    def test_disconnect_inside_the_slot(self):
        o, calls = QObject(), []
        def first():
            calls.append("first")
            QObject.disconnect(o, "9s", first)
            QObject.connect(o, "9s", lambda: None)
        def second(): calls.append("second")
        QObject.connect(o, "9s", second)
        QObject.connect(o, "9s", first)
        o.emit("9s", ())
        o.emit("9s", ())
        self.assertEqual(calls, ["first", "second", "second"])

    def test_relays(self):
        a, b, got = QObject(), QObject(), []
        QObject.connect(b, "9out", lambda *x: got.append(x))
        keep = lambda *x: got.append(("kept",) + x)
        QObject.connect(b, "9out", keep)
        QObject.connect(a, "9in", b, "9out")
        a.emit("9in", (5,))
        self.assertEqual(got, [("kept", 5)])
        self.assertEqual(error(lambda: QObject.connect(a, "9x", b, "1nothing()")), ("NameError", "Invalid slot nothing"))
        self.assertIs(QObject.connect(a, "9x", b, "1blockSignals(bool)"), True)
        a.emit("9x", (1,))
        self.assertEqual(error(lambda: b.emit("9out", (1,))), None)  # blocked: nothing happens
        self.assertEqual(got, [("kept", 5)])

    def test_emit_errors(self):
        o = QObject()
        self.assertEqual(error(lambda: o.emit("2clicked()", ())), ("NameError", "Invalid signal clicked()"))
        self.assertEqual(error(lambda: o.emit("9s", [])), ("TypeError", "Argument 2 of QObject.emit() has an invalid type"))


def nothing():
    pass


class QtSignals(unittest.TestCase):
    def test_slot_table(self):
        o = QObject()
        rows = [("2destroyed()", None), ("2destroyed( )", None),
                ("2x(int,int)", ("RuntimeError", "Signal has wrong argument types for slot")),
                ("2x(QString)", ("RuntimeError", "Signal has wrong argument types for slot")),
                ("2destroyed", ("RuntimeError", "Signal has wrong argument types for slot"))]
        for sig, expected in rows:
            with self.subTest(sig):
                self.assertEqual(error(lambda: QObject.connect(o, sig, nothing)), expected)

    def test_unknown_signal_leaves_no_proxy(self):
        o = QObject()
        self.assertIs(QObject.connect(o, "2nothing(int)", len), False)
        self.assertEqual(error(lambda: QObject.disconnect(o, "2nothing(int)", len)),
                         ("RuntimeError", "Slot hasn't been connected"))

    def test_misspelt_names_are_reported_as_written(self):
        # Qt's warning names the class the application wrote, not compat's.
        view, button = QListView(), QPushButton(None)
        rows = [("slot", lambda: QObject.connect(button, "2clicked()", view, "1clearr()"),
                 "No such slot QListView::clearr()"),
                ("signal", lambda: QObject.connect(view, "2clickedd()", button, "1hide()"),
                 "No such signal QListView::clickedd()")]
        for name, connect, warning in rows:
            with self.subTest(name), tempfile.TemporaryFile() as captured:
                saved = os.dup(2)
                os.dup2(captured.fileno(), 2)
                try:
                    result = connect()
                finally:
                    os.dup2(saved, 2)
                    os.close(saved)
                captured.seek(0)
                text = captured.read().decode()
                self.assertIs(result, False)
                self.assertIn(warning, text)
                self.assertNotIn("q3::", text)

    def test_bound_method_lambda_and_connect_forms(self):
        r, got = Receiver(), []
        a = QApplication
        for form in ("class", "instance"):
            o = QObject()
            if form == "class":
                QObject.connect(o, "2destroyed()", r.slot)
            else:
                o.connect(o, "2destroyed()", r.slot)
            QObject.connect(o, "2destroyed()", got.append)  # a builtin: weakly held, alive as long as got
            del o
        self.assertEqual(r.calls, [(), ()])

    def test_disconnect(self):
        r = Receiver()
        o = QObject()
        QObject.connect(o, "2destroyed()", r.slot)
        self.assertIs(QObject.disconnect(o, "2destroyed()", r.slot), True)
        self.assertEqual(error(lambda: QObject.disconnect(o, "2destroyed()", r.slot)),
                         ("RuntimeError", "Slot hasn't been connected"))
        del o
        self.assertEqual(r.calls, [])

    def test_current_sender(self):
        seen = []
        def on_quit(): seen.append(app.sender() is app)
        QObject.connect(app, "2aboutToQuit()", on_quit)
        app.emit("2aboutToQuit()", ())
        QObject.disconnect(app, "2aboutToQuit()", on_quit)
        self.assertEqual(seen, [True])
        self.assertIs(app.sender(), app)  # kept after the slot returned

    def test_sender_restored_after_nested_slot(self):
        # o's proxies take its destroyed() for the end of o: this relay retires them.
        o, seen = QObject(), []
        def inner(): seen.append(("inner", app.sender() is o))
        def outer():
            app.emit("2aboutToQuit()", ())  # relayed to o's destroyed(), delivered to inner
            seen.append(("outer", app.sender() is app))
        QObject.connect(app, "2aboutToQuit()", o, "2destroyed()")
        QObject.connect(o, "2destroyed()", inner)
        QObject.connect(app, "2guiThreadAwake()", outer)
        try:
            app.emit("2guiThreadAwake()", ())
        finally:
            QObject.disconnect(app, "2guiThreadAwake()", outer)
            QObject.disconnect(app, "2aboutToQuit()", o, "2destroyed()")
        self.assertEqual(seen, [("inner", True), ("outer", True)])

    def test_sender_of_each_thread(self):
        # A worker's object emits to a Python slot while the GUI thread's slot
        # of another object runs: each slot's sender() is its own emitter.
        a, b, seen = QTimer(), QTimer(), {}
        both = threading.Barrier(2, timeout=10)
        def slot(name, emitter):
            def run():
                both.wait()   # both slots are running
                seen[name] = a.sender() is emitter
                both.wait()
            return run
        on_worker, on_gui = slot("worker", a), slot("gui", b)
        QObject.connect(a, "2timeout()", on_worker)
        QObject.connect(b, "2timeout()", on_gui)
        worker = threading.Thread(target=lambda: a.emit("2timeout()", ()))
        worker.start()
        b.emit("2timeout()", ())
        worker.join()
        self.assertEqual(seen, {"worker": True, "gui": True})
        self.assertIs(a.sender(), b)  # the GUI thread's last sender stays its own

    def test_sender_needs_a_python_object(self):
        self.assertEqual(error(lambda: qApp.sender()),
                         ("RuntimeError", "No access to protected functions or signals for object not created from Python"))

    def test_release_inside_own_slot(self):
        holder = {"o": None}
        def drop():
            holder["o"] = None  # the last reference, while Qt is emitting from the object
        o = QObject()
        holder["o"] = o
        QObject.connect(app, "2aboutToQuit()", drop)
        del o
        app.emit("2aboutToQuit()", ())
        QObject.disconnect(app, "2aboutToQuit()", drop)
        app.processEvents()
        self.assertIsNone(holder["o"])

    def test_transmitter_gone_then_disconnect(self):
        r = Receiver()
        o = QObject()
        QObject.connect(o, "2destroyed()", r.slot)
        del o
        gc.collect()
        o2 = QObject()
        self.assertEqual(error(lambda: QObject.disconnect(o2, "2destroyed()", r.slot)),
                         ("RuntimeError", "Slot hasn't been connected"))


class Objects(unittest.TestCase):
    def test_parent_and_names(self):
        p = QObject(None, "p")
        c = QObject(p, "c")
        self.assertIs(c.parent(), p)
        self.assertIsNone(p.parent())
        names = []
        class Named(QObject):
            def setName(self, n):
                names.append(n)
        n = Named()
        n.setName("x")          # Python's own method
        QObject.setName(n, "y")  # Qt's, not the override
        self.assertEqual(names, ["x"])

    def test_parent_keeps_child_alive(self):
        p = QObject()
        class C(QObject):
            pass
        QObject.connect(C(p), "9s", len)
        del p
        gc.collect()


class Posted(QObject):
    def __init__(self):
        QObject.__init__(self)
        self.got = []

    def customEvent(self, e):
        self.got.append((e, type(e).__name__, e.type(), e.data(), threading.get_ident()))


class CustomEvents(unittest.TestCase):
    def test_posted_events_reach_custom_event(self):
        o, data = Posted(), ["payload"]
        mine = QCustomEvent(1005, data)
        postThreadEvent(o, mine)
        threadPostEventTriggerHack(o)
        t = threading.Thread(target=lambda: postThreadEvent(o, QCustomEvent(1001, "from a thread")))
        t.start()
        t.join()
        self.assertEqual(o.got, [])  # delivered by the event loop, not by the post
        app.processEvents()
        main = threading.get_ident()
        self.assertEqual([g[1:] for g in o.got], [("QCustomEvent", 1005, data, main), ("QCustomEvent", 1003, None, main),
                                                  ("QCustomEvent", 1001, "from a thread", main)])
        self.assertIs(o.got[0][0], mine)
        self.assertIs(o.got[0][3], data)
        # Qt deleted the event after delivery: the Python object no longer reaches it.
        self.assertEqual(error(mine.data), ("RuntimeError", "Underlying C/C++ object has been deleted"))

    def test_posted_plain_event_is_out_of_reach(self):
        class Watcher(QObject):
            def eventFilter(self, watched, event):
                if event.type() == 1010:
                    self.seen = type(event).__name__
                return False
        o, w = QWidget(), Watcher()
        o.installEventFilter(w)
        plain = QEvent(1010)
        postThreadEvent(o, plain)
        # Qt owns and deletes the event: its Python object is cut off at once.
        self.assertEqual(error(plain.type), ("RuntimeError", "Underlying C/C++ object has been deleted"))
        app.processEvents()
        self.assertEqual(getattr(w, "seen", None), "QCustomEvent")  # every type from 1000 up

    def test_handler_argument_kept_only_through_a_bound_method(self):
        class Keeper(QObject):
            def eventFilter(self, watched, event):
                if event.type() == QEvent.User + 7:
                    event.type()  # caches the bound method in the instance
                    self.kept = event.type  # the method outlives the call, the event does not
                return False
        o, k = QWidget(), Keeper()
        o.installEventFilter(k)
        postThreadEvent(o, QEvent(QEvent.User + 7))  # delivered to Python as a wrapper made for the call
        app.processEvents()
        self.assertEqual(error(k.kept), ("RuntimeError", "Underlying C/C++ object has been deleted"))

    def test_post_refusals(self):
        o = Posted()
        none = "Cannot pass None as argument %d in this call"
        rows = [((o, None), ("RuntimeError", none % 1)), ((None, QCustomEvent(1000)), ("RuntimeError", none % 0)),
                ((o,), "TypeError"), ((o, QCustomEvent(1000), 1), "TypeError"), ((o, o), "TypeError")]
        for args, expected in rows:
            with self.subTest(args):
                got = error(lambda: postThreadEvent(*args))
                self.assertEqual(got if isinstance(expected, tuple) else got[0], expected)
        app.processEvents()
        self.assertEqual(o.got, [])

    def test_qt_implementations(self):
        o = Posted()
        e = QCustomEvent(1000)
        self.assertIsNone(QObject.customEvent(o, e))  # Qt's, not the override
        self.assertEqual(o.got, [])
        self.assertEqual(error(lambda: qApp.customEvent(e)),
                         ("RuntimeError", "No access to protected functions or signals for object not created from Python"))
        self.assertIs(QObject.eventFilter(o, o, QEvent(QEvent.User)), False)
        self.assertIs(o.eventFilter(None, None), False)
        self.assertIs(QApplication.sendEvent(o, e), True)
        self.assertEqual([g[1:3] for g in o.got], [("QCustomEvent", 1000)])


def in_a_thread(make):
    """What `make()` returns, or the (class name, message) of what it raises, in a worker thread."""
    out = []
    def work():
        got = error(lambda: out.append(make()))
        if got:
            out.append(got)
    t = threading.Thread(target=work)
    t.start()
    t.join()
    return out[0]


def delivered(o, n, timeout=5):
    qthost_test.wait_until(lambda: app.processEvents() or len(o.got) >= n, timeout)
    return [(g[2], g[3], g[4]) for g in o.got]


class MadeInAThread(unittest.TestCase):
    def test_an_object_a_worker_makes_lives_on_the_gui_thread(self):
        main = threading.get_ident()
        made, go = [], threading.Event()
        def work():
            o = Posted()
            made.append(o)
            postThreadEvent(o, QCustomEvent(1001, "while the maker runs"))
            go.wait(10)
        t = threading.Thread(target=work)
        t.start()
        qthost_test.wait_until(lambda: made, 5)
        o = made[0]
        self.assertEqual(delivered(o, 1), [(1001, "while the maker runs", main)])
        go.set()
        t.join()
        poster = threading.Thread(target=lambda: postThreadEvent(o, QCustomEvent(1002, "after it ended")))
        poster.start()
        poster.join()
        self.assertEqual(delivered(o, 2)[1:], [(1002, "after it ended", main)])
        # It takes children made on the GUI thread, and its timers run there.
        timer = QTimer(o)
        self.assertIs(timer.parent(), o)
        fired = []
        hit = lambda: fired.append(threading.get_ident())
        QObject.connect(timer, "2timeout()", hit)
        timer.start(5, True)
        qthost_test.wait_until(lambda: app.processEvents() or fired, 5)
        self.assertEqual(fired, [main])
        del o, made[:]
        gc.collect()
        self.assertEqual(error(timer.isActive), DELETED)   # went with its parent

    def test_a_timer_a_worker_makes_runs_on_the_gui_thread(self):
        timer = in_a_thread(QTimer)
        fired = []
        hit = lambda: fired.append(threading.get_ident())
        QObject.connect(timer, "2timeout()", hit)
        timer.start(5, True)
        qthost_test.wait_until(lambda: app.processEvents() or fired, 5)
        self.assertEqual(fired, [threading.get_ident()])
        # Dropped by a worker, an object goes on the thread it lives on.
        self.assertIsNone(in_a_thread(lambda: Posted() and None))
        for _ in range(5):
            app.processEvents()

    def test_widgets_are_refused_off_the_gui_thread(self):
        refused = ("RuntimeError", "Widgets must be created in the GUI thread")
        class Panel(QWidget):
            def showEvent(self, e):
                raise AssertionError("a widget made off the GUI thread was shown")
        for name, make in (("label", lambda: QLabel("text", None)), ("main window", QMainWindow),
                           ("subclass", lambda: Panel(None)), ("dialog", lambda: QDialog(None, "d", 1))):
            with self.subTest(name):
                self.assertEqual(in_a_thread(make), refused)
        self.assertIsInstance(QLabel("text", None), QLabel)   # on the GUI thread as before


def main(argv):
    qthost_test.run(argv)
