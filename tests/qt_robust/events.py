"""Events cases of the robustness suite (see robust.py)."""
import textwrap

from robust import Case, RAISES


class Events(Case):
    """Events kept, copied, filtered or delivered in odd orders: past the
    application, through windows that go, while a refusal is pending."""

    def test_posted_drop_event_outlives_its_wrapper(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("released before delivery", """
                app = QApplication([])
                w = QWidget()
                for make in (lambda: QDropEvent(QPoint(1, 1)), lambda: QDragMoveEvent(QPoint(2, 2)),
                             lambda: QDragEnterEvent(QPoint(3, 3))):
                    e = make()
                    postThreadEvent(w, e)
                    del e
                import gc; gc.collect()
                app.processEvents()
                print("delivered")""", "delivered"),
            ("used until Qt deletes it", """
                app = QApplication([])
                w = QWidget()
                e = QDropEvent(QPoint(4, 5))
                postThreadEvent(w, e)
                print("before", e.pos().x())
                app.processEvents()
                expect(e.pos)""", "before 4\nraised RuntimeError"),
        ]])

    def test_events_copied_after_the_application(self):
        # Qt 6 asks the application's drag support for every drop event it
        # makes, copies included: a copy made once the application is gone is
        # refused as a new drop event is; the other events copy as they are.
        self.check([(name, RAISES + textwrap.dedent("""
                import gc
                app = QApplication([])
                w = QWidget()
                """) + textwrap.dedent(body), 0, text) for name, body, text in [
            ("drop events", """
                made = [QDropEvent(QPoint(1, 1)), QDragMoveEvent(QPoint(1, 1)), QDragEnterEvent(QPoint(1, 1))]
                del app
                gc.collect()
                for e in made:
                    for copy in (QEvent, QDropEvent, QDragMoveEvent, QDragEnterEvent):
                        if isinstance(e, copy):
                            print(type(e).__name__, "as", copy.__name__, end=": ")
                            expect(lambda: copy(e))
                print("original", made[0].pos().x())""", "".join(
                    f"{e} as {c}: raised RuntimeError\n" for e, cs in [
                        ("QDropEvent", ["QEvent", "QDropEvent"]),
                        ("QDragMoveEvent", ["QEvent", "QDropEvent", "QDragMoveEvent"]),
                        ("QDragEnterEvent", ["QEvent", "QDropEvent", "QDragMoveEvent", "QDragEnterEvent"])]
                    for c in cs) + "original 1"),
            ("every other event", """
                made = [QEvent(QEvent.User), QCustomEvent(QEvent.User + 1), QTimerEvent(3), QShowEvent(),
                        QHideEvent(), QDragLeaveEvent(), QCloseEvent(), QResizeEvent(QSize(1, 2), QSize(3, 4)),
                        QMoveEvent(QPoint(1, 2), QPoint(3, 4)), QPaintEvent(QRect(0, 0, 5, 5)),
                        QFocusEvent(QEvent.FocusIn), QKeyEvent(QEvent.KeyPress, 0x41, 65, 0, "a"),
                        QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1), 1, 0),
                        QContextMenuEvent(QContextMenuEvent.Mouse, QPoint(1, 1), 0)]
                del app
                gc.collect()
                copies = [type(e)(e) for e in made]
                print("copied", [c.type() for c in copies] == [e.type() for e in made])""", "copied True"),
        ]])

    def test_event_posted_from_its_own_delivery(self):
        # A handler posts the event QApplication.sendEvent is delivering to
        # it, then runs the loop: the event belongs to the sender's caller
        # until the send is over, so the post is refused and the event read
        # as before; once sent, it may be posted (once) as any other.
        self.check([(name, textwrap.dedent("""
                app = QApplication([])
                class W(QWidget):
                    sending = True
                    def """ + handler + """(self, e):
                        if not W.sending:
                            print("delivered", e.type())
                            return
                        try:
                            postThreadEvent(self, e)
                            print("posted")
                        except RuntimeError:
                            print("refused")
                        app.processEvents()
                        print("handled", e.type())
                w = W()
                w.show()
                app.processEvents()
                e = """ + make + """
                print("sent", QApplication.sendEvent(w, e), e.type())
                W.sending = False
                postThreadEvent(w, e)
                app.processEvents()"""), 0, f"refused\nhandled {kind}\nsent True {kind}\ndelivered {kind}")
            for name, handler, make, kind in [
                ("mouse press", "mousePressEvent", "QMouseEvent(QEvent.MouseButtonPress, QPoint(2, 2), 1, 0)", 2),
                ("key press", "keyPressEvent", 'QKeyEvent(QEvent.KeyPress, 0x41, 65, 0, "a")', 6),
                ("custom", "customEvent", "QCustomEvent(QEvent.User + 7)", 1007),
            ]])

    def test_event_loops_entered_while_qt_delivers_through_a_window(self):
        # A handler of an activation or focus change, a press, a resize from
        # the window system or a show runs an event loop that deletes or
        # destroys a window Qt is still working through. The deletion and
        # the destruction happen once Qt is done, and the other window takes
        # the keyboard as before.
        program = textwrap.dedent("""
            import subprocess
            from userinput import click, run_events, xdotool
            app = QApplication([])
            armed = []
            def nested():
                if armed != [True]:
                    return
                armed.append(False)
                QTimer.singleShot(0, act)
                QTimer.singleShot(30, qApp.exit_loop)
                qApp.enter_loop()
            class Main(QMainWindow):
                def windowActivationChange(self, old):
                    QMainWindow.windowActivationChange(self, old)
                    if ENTRY == "activation":
                        nested()
                def resizeEvent(self, e):
                    QMainWindow.resizeEvent(self, e)
                    if ENTRY == "resize":
                        nested()
            class Dialog(QDialog):
                def windowActivationChange(self, old):
                    QDialog.windowActivationChange(self, old)
                    if ENTRY == "dialog activation":
                        nested()
                def showEvent(self, e):
                    if ENTRY == "show":
                        nested()
            class Pad(QFrame):
                def mousePressEvent(self, e):
                    if ENTRY == "press":
                        nested()
            class Filter(QObject):
                def eventFilter(self, o, e):
                    if (ENTRY, e.type()) in [("focus in", QEvent.FocusIn), ("focus out", QEvent.FocusOut),
                                             ("deactivation", QEvent.WindowDeactivate)]:
                        nested()
                    return False
            windows = {"main": Main(), "dialog": Dialog()}
            main, dialog = windows["main"], windows["dialog"]
            main.setCaption("main")
            main.menuBar().insertItem("&File", QPopupMenu(main))
            QToolBar(main).setLabel("tools")
            box = QHBox(main)
            main.setCentralWidget(box)
            edits = {"main": QLineEdit(box), "dialog": QLineEdit(dialog)}
            QTextEdit(box)
            pad = Pad(box)
            pad.setMinimumWidth(80)
            main.resize(500, 300)
            dialog.setCaption("dialog")
            dialog.setGeometry(600, 0, 200, 80)  # apart, where no manager places windows
            edits["dialog"].resize(200, 30)
            filt = Filter()
            for w in (main, edits["main"]):
                w.installEventFilter(filt)
            def to(name):
                # The keyboard to a window, as a user hands it over, with no
                # reference to the window kept meanwhile.
                win = str(int(windows[name].winId()))
                for how in ("windowactivate", "windowfocus"):
                    subprocess.run(["xdotool", how, "--sync", win], timeout=10,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                run_events(0.5)
            def act():
                if ACTION == "close":
                    windows[VICTIM].close(True)
                elif ACTION == "destroy":
                    windows[VICTIM].destroy()
                else:
                    del windows[VICTIM]
            main.show()
            if ENTRY not in ("show", "dialog activation"):
                dialog.show()
            run_events(0.5)
            to("main")
            edits["main"].setFocus()
            run_events()
            del main, dialog  # the windows are held by `windows` alone
            armed.append(True)
            """)
        checks = textwrap.dedent("""
            run_events(0.5)
            if ACTION == "destroy":
                windows[VICTIM].show()
                run_events()
                outcome = "shown again" if windows[VICTIM].isVisible() else "not shown"
            else:
                try:
                    edits[VICTIM].text()
                    outcome = "still there"
                except RuntimeError:
                    outcome = "gone"
            survivor = "dialog" if VICTIM == "main" else "main"
            if not windows[survivor].isVisible():
                windows[survivor].show()
            to(survivor)
            at = edits[survivor].mapToGlobal(QPoint(5, 5))
            xdotool("mousemove", at.x(), at.y(), "click", 1)
            xdotool("type", "--delay", 40, "ok")
            run_events()
            print("after:", "entered" if False in armed else "not entered", outcome, "typed", edits[survivor].text())
            """)
        cases = [(f"{entry}: {victim} {action}",
                  f"ENTRY, ACTION, VICTIM = {entry!r}, {action!r}, {victim!r}\n" + program
                  + textwrap.dedent(trigger) + checks, 0,
                  "after: entered " + ("shown again" if action == "destroy" else "gone") + " typed ok")
                 for entry, action, victim, trigger in [
            ("activation", "destroy", "main", "to('dialog')"),
            ("dialog activation", "close", "main", "windows['dialog'].show()\nto('dialog')"),
            ("focus out", "close", "dialog", "to('dialog')"),
            ("focus in", "drop", "main", "to('dialog')\nto('main')"),
            ("deactivation", "destroy", "dialog", "to('dialog')"),
            ("press", "close", "main", "click(pad, 10, 10, 3)"),
            ("resize", "close", "main", "xdotool('windowsize', int(windows['main'].winId()), 520, 320)"),
            ("show", "close", "dialog", "windows['dialog'].show()"),
        ]]
        self.check_with_and_without_window_manager(cases)

    def test_child_events_taken_by_python_filters(self):
        # A Python filter that takes the events of a child going (True, or an
        # answer read as true) does not leave the container keeping the
        # child: Qt's own lists of children are kept whatever a filter
        # answers. What Python sees stays as the answer says: a filter
        # installed before the one that took the event does not see it.
        program = """
            import gc
            app = QApplication([])
            seen = []
            class Taker(QObject):
                def eventFilter(self, o, e):
                    if e.type() in (QEvent.ChildRemoved, QEvent.ChildInserted):
                        return ANSWER
                    return False
            class Watcher(QObject):
                def eventFilter(self, o, e):
                    if e.type() == QEvent.ChildRemoved:
                        seen.append(e.type())
                    return False
            watcher, taker = Watcher(), Taker()
            top = QWidget()
            top.resize(300, 200)
            """
        check = """
            app.processEvents()
            gone.close(True)
            del gone
            gc.collect()
            top.show()
            for i in range(5):
                app.processEvents()
            box.minimumSizeHint()
            top.adjustSize()
            print("measured", box.sizeHint().width() > 0)
            print("seen", seen)
            """
        cases = []
        for answer in ("True", "'yes'"):
            for name, body in [
                ("splitter", """
                    box = QSplitter(top)
                    gone = QLabel("gone", box)
                    QLabel("stays", box)"""),
                ("status bar", """
                    box = QStatusBar(top)
                    gone = QLabel("gone", box)
                    box.addWidget(gone)
                    box.addWidget(QLabel("stays", box))"""),
                ("main window's central widget", """
                    box = QMainWindow(top)
                    QToolButton(QToolBar(box)).setText("b")
                    gone = QLabel("central", box)
                    box.setCentralWidget(gone)"""),
                ("layout of a widget", """
                    box = QWidget(top)
                    lay = QVBoxLayout(box)
                    gone = QLabel("gone", box)
                    lay.addWidget(gone)
                    lay.addWidget(QLabel("stays", box))"""),
                ("tab widget", """
                    box = QTabWidget(top)
                    gone = QLabel("gone", box)
                    box.addTab(gone, "one")
                    box.addTab(QLabel("stays", box), "two")"""),
            ]:
                script = (textwrap.dedent(program).replace("ANSWER", answer) + textwrap.dedent(body) +
                          "\nbox.installEventFilter(watcher)\nbox.installEventFilter(taker)\n" +
                          textwrap.dedent(check))
                cases.append((f"{name}, {answer} from the filter", script, 0,
                              "measured True\nseen []"))
        self.check(cases)

    def test_python_called_while_a_refusal_is_pending(self):
        # Native code that runs while a call is failing (a second base
        # constructor deletes the object it made, a refused call releases
        # its last argument, a shown window) reaches Python overrides. They
        # run as usual, and the refusal reaches the caller.
        refused_twice = """
                try:
                    Twice(parent)
                except TypeError as e:
                    print("refused:", e)
                print("filtered", bool(seen))"""
        self.check([(name, textwrap.dedent(body), 0, text) for name, body, text in [
            ("second menu bar constructor", """
                app = QApplication([])
                parent = QMainWindow()
                seen = []
                class Twice(QMenuBar):
                    def __init__(self, parent):
                        QMenuBar.__init__(self, parent)
                        QMenuBar.__init__(self, parent)
                    def eventFilter(self, o, e):
                        seen.append(e.type())
                        return QMenuBar.eventFilter(self, o, e)""" + refused_twice,
             "refused: Cannot sub-class from more than one wrapped class\nfiltered True"),
            ("second tab bar constructor", """
                app = QApplication([])
                parent = QWidget()
                seen = []
                class Twice(QTabBar):
                    def __init__(self, parent):
                        QTabBar.__init__(self, parent)
                        parent.installEventFilter(self)
                        QTabBar.__init__(self, parent)
                    def eventFilter(self, o, e):
                        seen.append(e.type())
                        return QTabBar.eventFilter(self, o, e)""" + refused_twice,
             "refused: Cannot sub-class from more than one wrapped class\nfiltered True"),
            ("shown window released by a refused call", """
                app = QApplication([])
                seen = []
                class Filter(QObject):
                    def eventFilter(self, o, e):
                        if e.type() == QEvent.Hide:
                            seen.append("hidden")
                        return False
                filt = Filter()
                def shown():
                    w = QWidget()
                    w.installEventFilter(filt)
                    w.show()
                    app.processEvents()
                    return w
                try:
                    QPoint(shown())
                except TypeError as e:
                    print("refused:", type(e).__name__)
                print("hidden", seen)""", "refused: TypeError\nhidden ['hidden']"),
        ]])
