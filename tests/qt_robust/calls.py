"""CrashClasses cases of the robustness suite (see robust.py)."""
import textwrap

import qthost_test
from robust import Case, RAISES

# A main window with a menu, a tool bar and a text edit beside a line edit in
# a layout, for workers to call while the GUI thread works on it.
MAIN_WINDOW = textwrap.dedent("""
            import threading
            app = QApplication([])
            win = QMainWindow()
            menu = QPopupMenu(win)
            menu.insertItem("&Quit", app, "1quit()")
            win.menuBar().insertItem("&File", menu)
            tools = QToolBar("tools", win)
            QToolButton(tools).setText("t")
            central = QWidget(win)
            lay = QHBoxLayout(central)
            text, edit = QTextEdit(central), QLineEdit(central)
            lay.addWidget(text)
            lay.addWidget(edit)
""")


class CrashClasses(Case):
    """Calls that ended the process, each now a Python exception or a sound result."""

    def test_without_the_application(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("predefined cursor", "expect(lambda: QCursor(Qt.arrowCursor))", "raised RuntimeError"),
            ("font family query", "expect(lambda: QFont().defaultFamily())", "raised RuntimeError"),
            ("font match query", "expect(lambda: QFont().exactMatch())", "raised RuntimeError"),
            ("beep", "expect(QApplication.beep)", "raised RuntimeError"),
            ("movie after the application", """
                app = QApplication([])
                m = QMovie()
                del app
                expect(m.framePixmap)""", "raised RuntimeError"),
            ("pixmap after the application", """
                app = QApplication([])
                p = QPixmap(4, 4)
                del app
                expect(lambda: p.fill(Qt.red))""", "raised RuntimeError"),
            ("tab copy after the application", """
                app = QApplication([])
                tab = QTab("t")
                tab.setIconSet(QIconSet(QPixmap(4, 4)))
                plain = QTab("p")
                del app
                expect(lambda: QTab(tab))
                print("copied", type(QTab(plain)).__name__)""", "raised RuntimeError\ncopied QTab"),
            ("font metrics after the application", """
                app = QApplication([])
                fm = QFontMetrics(QFont())
                del app
                expect(fm.height)""", "raised RuntimeError"),
            ("child widget after its parent", """
                app = QApplication([])
                top = QWidget()
                child = QPushButton("c", top)
                del top
                expect(child.show)""", "raised RuntimeError"),
        ]])

    def test_unchecked_arguments(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("base 0", "expect(lambda: QString.number(7, 0))", "raised ValueError"),
            ("base 1", "expect(lambda: QString.number(7, 1))", "raised ValueError"),
            ("base 37", "expect(lambda: QString.arg(QString('%1'), 7, 0, 37))", "raised ValueError"),
            ("huge precision", "expect(lambda: QString.number(1.5, 'g', 2**31 - 1))", "raised MemoryError"),
            ("huge length", "expect(lambda: QString('a').setLength(2**31 - 1))", "raised MemoryError"),
            ("huge fill", "expect(lambda: QString('a').fill(QChar(65), 2**31 - 1))", "raised MemoryError"),
            ("huge justify", "expect(lambda: QString('a').rightJustify(2**31 - 1))", "raised MemoryError"),
            ("QCOORD_MAX points", "expect(lambda: QPointArray(QCOORD_MAX))", "raised MemoryError"),
            ("copy of a wrapper", "import copy\nexpect(lambda: copy.copy(QPoint(1, 2)))", "raised TypeError"),
        ]])

    def test_events(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("plain event of a mouse type sent", """
                app = QApplication([])
                w = QWidget()
                QApplication.sendEvent(w, QEvent(QEvent.MouseButtonPress))
                e = QEvent(QEvent.KeyPress)
                print("type", e.type())""", "type 6"),
            ("custom event of a child type sent", """
                app = QApplication([])
                w = QWidget()
                QApplication.sendEvent(w, QCustomEvent(QEvent.ChildInserted))
                print("sent")""", "sent"),
            ("key event of a mouse type", "expect(lambda: QKeyEvent(QEvent.MouseMove, 0, 0, 0))", "raised ValueError"),
            ("handler's event posted again", """
                app = QApplication([])
                class W(QWidget):
                    seen = 0
                    def resizeEvent(self, e):
                        W.seen += 1
                        if W.seen == 1:
                            expect(lambda: postThreadEvent(self, e))
                w = W()
                w.resize(50, 50)
                w.show()
                for _ in range(20):
                    app.processEvents()
                print("seen", W.seen)""", "raised RuntimeError\nseen 1"),
            ("event posted twice", """
                app = QApplication([])
                w = QWidget()
                e = QCustomEvent(QEvent.User + 5)
                postThreadEvent(w, e)
                expect(lambda: postThreadEvent(w, e))
                for _ in range(5):
                    app.processEvents()
                print("posted")""", "raised RuntimeError\nposted"),
        ]])

    def test_sizes_qt_cannot_hold(self):
        self.check([(name, textwrap.dedent(body), 0, text) for name, body, text in [
            ("frame wider than a widget's margins", """
                app = QApplication([])
                for make in (QFrame, QGroupBox, QButtonGroup):
                    f = make(None)
                    f.resize(80, 40)
                    f.show()
                    app.processEvents()
                    f.setMidLineWidth(2147483647)
                    f.setLineWidth(2147483647)
                    app.processEvents()
                print("width", f.frameWidth() > 32767)""", "width True"),
            ("frame rectangle at the 32-bit limits, widest lines, every shape", """
                app = QApplication([])
                r = QRect(0, 0, 1, 1)
                r.setLeft(-2**31), r.setTop(-2**31), r.setRight(2**31 - 1), r.setBottom(2**31 - 1)
                frames = []
                for shape in range(12):
                    for shadow in (QFrame.Plain, QFrame.Raised, QFrame.Sunken):
                        f = QFrame()
                        f.setFrameStyle(shape | shadow)
                        f.setLineWidth(2**31 - 1), f.setMidLineWidth(2**31 - 1)
                        f.setFrameRect(r)
                        f.resize(50, 50)
                        f.show()
                        frames.append(f)
                for f in frames:
                    f.repaint()
                app.processEvents()
                print("rect", frames[0].frameRect().left(), frames[0].frameRect().width())""",
             "rect -2147483648 2147483647"),
            ("painting outside paint events on the widest widget", """
                app = QApplication([])
                w = QWidget()
                w.resize(2**31 - 1, 2**31 - 1)
                w.drawText(5, 5, "text")
                p = QPainter(w)
                p.fillRect(0, 0, 2**31 - 1, 2**31 - 1, QBrush(Qt.red))
                print("ended", p.end(), w.width())""", "ended True 8192"),
            ("widget item whose widget() answers None", """
                app = QApplication([])
                top = QWidget()
                box = QVBoxLayout(top)
                class Item(QWidgetItem):
                    def widget(self):
                        return None
                item = Item(QPushButton("b", top))
                box.addItem(item)
                top.show()
                app.processEvents()
                print("sizes", item.minimumSize().width() > 0, item.maximumSize().width() > 0)""",
             "sizes True True"),
        ]])

    def test_texts_of_millions_of_characters(self):
        # Window titles reach the X server as properties, whose request has
        # a maximum length: a longer one ends the connection, and the
        # program with it. Texts in widgets are laid out, measured and
        # painted; each ends in a result, within the child's time.
        program = textwrap.dedent("""
            from userinput import run_events
            app = QApplication([])
            def text(unit, n):
                return (unit * (n // len(unit) + 1))[:n]
            top = QMainWindow()
            top.resize(300, 200)
            """)
        cases = [(name, program + textwrap.dedent(body) + "\nrun_events(0.3)\n", 0, expected)
                 for name, body, expected in [
            ("a caption of 10^7 combining marks", """
                top.setCaption(text("\\u0301", 10**7))
                top.show()
                run_events(0.3)
                print("caption", len(str(top.caption())), top.isVisible())""", "caption 10000000 True"),
            ("a caption of 10^7 lone surrogates and bidi controls", """
                top.setCaption(text("\\ud800\\u202e", 10**7))
                top.show()
                run_events(0.3)
                print("caption", len(str(top.caption())), top.isVisible())""", "caption 10000000 True"),
            ("a message box of 10^7 characters", """
                box = QMessageBox(text("\\u0301", 10**7), "text", QMessageBox.Information, 1, 0, 0, top)
                box.show()
                run_events(0.3)
                print("caption", len(str(box.caption())), box.isVisible())""", "caption 10000000 True"),
            ("a tool bar labelled with 10^7 characters", """
                bar = QToolBar(text("x\\u0301", 10**7), top)
                top.show()
                run_events(0.3)
                print("label", len(str(bar.label())))""", "label 10000000"),
            ("a caption set again, short", """
                top.setCaption(text("x", 10**7))
                top.setCaption("short")
                top.show()
                print("caption", top.caption())""", "caption short"),
            ("a text edit of 10^6 characters without a space", """
                e = QTextEdit(top)
                top.setCentralWidget(e)
                e.setText(text("x", 10**6))
                top.show()
                run_events(0.3)
                print("text", len(str(e.text())))""", "text 1000000"),
            ("a rich text edit of 10^6 combining marks", """
                e = QTextEdit(top)
                e.setTextFormat(Qt.RichText)
                top.setCentralWidget(e)
                e.setText(text("a\\u0301", 10**6))
                top.show()
                run_events(0.3)
                print("painted", e.isVisible())""", "painted True"),
            ("a combo box item of 10^6 characters, the box sized by Qt", """
                w = QWidget()
                c = QComboBox(w)
                c.insertItem(text("x", 10**6))
                w.show()
                run_events(0.3)
                print("width", 0 < c.width() <= 32767)""", "width True"),
            ("a label and a line edit of 10^6 characters", """
                box = QVBox(top)
                top.setCentralWidget(box)
                label, edit = QLabel(text("&x", 10**6), box), QLineEdit(text("x", 10**6), box)
                top.show()
                run_events(0.3)
                print("widths", label.width() <= 32767, edit.width() <= 32767, len(str(edit.text())))""",
             "widths True True 1000000"),
            ("a menu item and a list item of 10^6 characters", """
                menu = QPopupMenu(top)
                menu.insertItem(text("&%n", 10**6))
                top.menuBar().insertItem(text("m", 10**6), menu)
                lb = QListBox(top)
                lb.insertItem(text("x", 10**6))
                top.setCentralWidget(lb)
                top.show()
                run_events(0.3)
                print("items", len(str(lb.text(0))), len(str(menu.text(menu.idAt(0)))))""", "items 1000000 1000000"),
        ]]
        cases.append(("a program name of 10^7 characters", textwrap.dedent("""
            from userinput import run_events
            app = QApplication(["\\u0301" * 10**7])
            w = QWidget()
            w.show()
            run_events(0.3)
            print("shown", w.isVisible())"""), 0, "shown True"))
        with qthost_test.display_of_its_own(True) as env:
            self.check(cases, env)

    def test_signals_relayed_to_themselves(self):
        self.check([
            ("python signal to itself", RAISES + textwrap.dedent("""
                app = QApplication([])
                o = QObject()
                QObject.connect(o, "9loop", o, "9loop")
                expect(lambda: o.emit("9loop", ()))"""), 0, "RecursionError"),
        ])

    def test_worker_thread_making_children_of_gui_objects(self):
        # Qt reads the parent as it adopts a child: a worker asking for a
        # child of an object the GUI thread owns is refused before, however
        # often and while the GUI thread runs; children of none are made.
        self.check([("timers and objects", RAISES + textwrap.dedent("""
            import threading
            app = QApplication([])
            w = QWidget()
            w.show()
            parents = [w, QObject(), QTimer(), app]
            seen = set()
            def work():
                for i in range(200):
                    for make in (QTimer, QObject):
                        try:
                            make(parents[i % len(parents)])
                            seen.add("made")
                        except RuntimeError as e:
                            seen.add(str(e))
                seen.add(type(QTimer()).__name__)
            t = threading.Thread(target=work)
            t.start()
            while t.is_alive():
                app.processEvents()
                w.update()
            t.join()
            print(sorted(seen))
            print("here", QTimer(parents[1]).parent() is parents[1])"""), 0,
            "['Cannot create children for a parent that is in a different thread', 'QTimer']\nhere True"),
            # Qt makes a mouse event from the pointing device's shared record
            # of its point: a worker making one while the GUI thread delivers
            # mouse events through a chain of parents freed that record twice.
            # Workers are refused while there is an application; without
            # one, threads making mouse events at once take turns.
            ("mouse events", RAISES + textwrap.dedent("""
            import threading
            app = QApplication([])
            top = w = QWidget()
            for _ in range(8):
                w = QWidget(w)
            top.show()
            seen, stop = set(), []
            def work(until):
                while not stop and until:
                    until -= 1
                    try:
                        QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1), QPoint(2, 2), 1, 0)
                        seen.add("made")
                    except RuntimeError as e:
                        seen.add(str(e))
            t = threading.Thread(target=work, args=(-1,))
            t.start()
            for _ in range(40):
                for _ in range(300):
                    postThreadEvent(w, QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1), QPoint(2, 2), 1, 0))
                app.processEvents()
            stop.append(True)
            t.join()
            print(sorted(seen))
            del top, w, app
            seen.clear()
            stop.clear()
            workers = [threading.Thread(target=work, args=(3000,)) for _ in range(3)]
            for t in workers:
                t.start()
            for t in workers:
                t.join()
            print("without the application", sorted(seen))"""), 0,
            "['QMouseEvent objects must be created in the GUI thread']\nwithout the application ['made']")])

    def test_worker_thread_calling_gui_objects(self):
        # Widgets, layouts, view items and actions are the GUI thread's: a
        # worker's call of one of their methods (bound, unbound, inherited
        # from a base that is no widget, an emit), or one that hands such an
        # object to a static function (a sent event, a tool tip), is refused
        # before it reaches Qt, while the GUI thread works on them; posting
        # events, connecting and value classes stay the worker's to use.
        self.check_with_and_without_window_manager([("a main window's parts", RAISES + MAIN_WINDOW + textwrap.dedent("""
            spin = QSpinBox(central)
            lay.addWidget(spin)
            view = QListView(central)
            view.addColumn("c")
            item = QListViewItem(view, "a")
            lay.addWidget(view)
            win.setCentralWidget(central)
            action = QAction(win, "act")
            action.setToggleAction(True)
            action.addTo(menu)
            action.addTo(tools)
            win.show()
            posted = []
            class Sink(QWidget):
                def customEvent(self, e):
                    posted.append(e.type())
            sink = Sink(central)
            calls = [
                ("sizeHint", central.sizeHint), ("hide", edit.hide), ("update", text.update),
                ("setCaption", lambda: win.setCaption("w")), ("unbound hide", lambda: QWidget.hide(edit)),
                ("inherited setName", lambda: QObject.setName(edit, "e")),
                ("range control", lambda: QRangeControl.setValue(spin, 5)),
                ("emit", lambda: spin.emit("2valueChanged(int)", (3,))),
                ("layout", lay.maximumSize), ("layout add", lambda: lay.addWidget(edit)),
                ("menu", lambda: menu.insertItem("x")), ("item", lambda: item.setText(0, "b")),
                ("new item", lambda: QListViewItem(view, "c")), ("new layout", lambda: QVBoxLayout()),
                ("send event", lambda: QApplication.sendEvent(edit, QKeyEvent(QEvent.KeyPress, 0x41, 65, 0, "a"))),
                ("tool tip", lambda: QToolTip.add(edit, "tip")), ("action", lambda: action.setOn(True)),
                ("action add", lambda: action.addTo(menu)),
            ]
            said = {}
            def work():
                for i in range(30):
                    for name, call in calls:
                        try:
                            call()
                            said[name] = "ran"
                        except RuntimeError as e:
                            said[name] = str(e)
                    postThreadEvent(sink, QCustomEvent(QEvent.User + 1))
                    QObject.connect(spin, "2valueChanged(int)", edit, "1clear()")
                    QObject.disconnect(spin, "2valueChanged(int)", edit, "1clear()")
                said["value class"] = QPoint(2, 3).x() + QRect(0, 0, 4, 4).width()
                said["object"] = QTimer().isActive()
            t = threading.Thread(target=work)
            t.start()
            while t.is_alive():
                app.processEvents()
                central.update()
                win.resize(300 + len(posted) % 7, 200)
            t.join()
            for _ in range(5):
                app.processEvents()
            for name, _ in calls:
                print(name, said[name].split(":")[0] if "thread" in said[name] else said[name])
            print(said["hide"].split(": ", 1)[1])
            print("value class", said["value class"], "object", said["object"])
            print("posted", len(posted), "shown", edit.isVisible(), str(item.text(0)), view.childCount())"""), 0,
            "sizeHint QWidget.sizeHint() called from a thread other than the GUI thread\n"
            "hide QWidget.hide() called from a thread other than the GUI thread\n"
            "update QWidget.update() called from a thread other than the GUI thread\n"
            "setCaption QWidget.setCaption() called from a thread other than the GUI thread\n"
            "unbound hide QWidget.hide() called from a thread other than the GUI thread\n"
            "inherited setName QObject.setName() called from a thread other than the GUI thread\n"
            "range control QRangeControl.setValue() called from a thread other than the GUI thread\n"
            "emit QObject.emit() called from a thread other than the GUI thread\n"
            "layout QBoxLayout.maximumSize() called from a thread other than the GUI thread\n"
            "layout add QBoxLayout.addWidget() called from a thread other than the GUI thread\n"
            "menu QMenuData.insertItem() called from a thread other than the GUI thread\n"
            "item QListViewItem.setText() called from a thread other than the GUI thread\n"
            "new item QListViewItem objects must be created in the GUI thread\n"
            "new layout QVBoxLayout objects must be created in the GUI thread\n"
            "send event QApplication.sendEvent() called from a thread other than the GUI thread\n"
            "tool tip QToolTip.add() called from a thread other than the GUI thread\n"
            "action QAction.setOn() called from a thread other than the GUI thread\n"
            "action add QAction.addTo() called from a thread other than the GUI thread\n"
            "a QLineEdit is used on the GUI thread only (post an event to it instead)\n"
            "value class 6 object False\n"
            "posted 30 shown True a 1")])

    def test_worker_thread_reaching_gui_objects_through_other_classes(self):
        # Calls that reach widgets without being a widget's method (a
        # dialog's static function, a grab, the application's font and
        # windows, a painter on a widget), and calls of objects that
        # belong to a widget (its children, a drag object, a tray icon, a
        # bar's tab), are refused from a worker, while the GUI thread makes,
        # shows, paints and deletes windows and their children; a worker's
        # own objects and values stay its to use.
        busy = MAIN_WINDOW + textwrap.dedent("""
            bar = QTabBar(central)
            lay.addWidget(bar)
            win.setCentralWidget(central)
            win.show()
            pm = QPixmap(16, 16)
            pm.fill(Qt.red)
            parts = {}
            def make_parts():
                # A window and the objects that belong to it, for the worker
                # to call while the GUI thread deletes them.
                top = QWidget()
                tab = QTab("tab")
                QTabBar(top).addTab(tab)
                parts.update(top=top, accel=QAccel(top), timer=QTimer(top), object=QObject(top),
                             drag=QTextDrag("drag", top), tray=TrayIcon(pm, "tip", None, top), tab=tab)
                top.show()
                return top
            make_parts()
            said = {}
            def run(calls):
                for name, call in calls:
                    try:
                        call()
                        said[name] = "ran"
                    except Exception as e:
                        said[name] = str(e).split(":")[0]
            def keep_busy(t):
                while t.is_alive():
                    top = make_parts()
                    app.processEvents()
                    central.update()
                    win.resize(300 + len(said) % 7, 200)
                    top.close(True)
                t.join()
            """)
        gui = [("font dialog", "QFontDialog.getFont()", "QFontDialog.getFont()"),
               ("font dialog with a font", "QFontDialog.getFont(QFont())", "QFontDialog.getFont()"),
               ("open file", "QFileDialog.getOpenFileName()", "QFileDialog.getOpenFileName()"),
               ("save file", "QFileDialog.getSaveFileName()", "QFileDialog.getSaveFileName()"),
               ("directory", "QFileDialog.getExistingDirectory()", "QFileDialog.getExistingDirectory()"),
               ("colour", "QColorDialog.getColor()", "QColorDialog.getColor()"),
               ("grab", "QPixmap.grabWidget(edit)", "QPixmap.grabWidget()"),
               ("application font", "app.setFont(QFont('Sans', 9), True)", "QApplication.setFont()"),
               ("close all windows", "app.closeAllWindows()", "QApplication.closeAllWindows()"),
               ("top-level widgets", "app.topLevelWidgets()", "QApplication.topLevelWidgets()"),
               ("painter on a widget", "QPainter(edit)", "QPainter.__init__()"),
               ("painter begun on a widget", "QPainter().begin(edit)", "QPainter.begin()"),
               ("tab of a bar", "parts['tab'].setText('x')", "QTab.setText()"),
               ("child accelerator", "parts['accel'].insertItem(QKeySequence(Qt.CTRL + Qt.Key_K))",
                "QAccel.insertItem()"),
               ("child timer", "parts['timer'].start(1000)", "QTimer.start()"),
               ("child object", "parts['object'].setName('x')", "QObject.setName()"),
               ("drag object", "parts['drag'].setText('x')", "QTextDrag.setText()"),
               ("tray icon", "parts['tray'].setToolTip('x')", "TrayIcon.setToolTip()")]
        own = [("own timer", "QTimer().isActive()"), ("own object", "QObject().setName('x')"),
               ("painter on a pixmap", "QPainter(QPixmap(8, 8)).drawLine(0, 0, 7, 7)"),
               ("rich text", "QSimpleRichText('<b>x</b>', QFont()).height()"),
               ("own tab", "QTab('t').setText('x')"), ("application font read", "app.font()")]
        calls = ", ".join(f"({name!r}, lambda: {call})" for name, call, _ in gui)
        calls += ", " + ", ".join(f"({name!r}, lambda: {call})" for name, call in own)
        body = busy + textwrap.dedent(f"""
            def work():
                for _ in range(40):
                    run([{calls}])
            t = threading.Thread(target=work)
            t.start()
            keep_busy(t)
            for name in {[n for n, _, _ in gui] + [n for n, _ in own]!r}:
                print(name, said[name])
            print("shown", edit.isVisible(), win.isVisible())""")
        expected = "".join(f"{name} {call} called from a thread other than the GUI thread\n" for name, _, call in gui)
        expected += "".join(f"{name} ran\n" for name, _ in own) + "shown True True"
        self.check_with_and_without_window_manager([("a main window and its parts", RAISES + body, 0, expected)])

    def test_worker_threads_making_values_as_the_application_goes(self):
        # Workers make pixmaps, paint on them, lay out rich text, measure
        # fonts and copy tabs with icon sets while the application goes
        # (main returns, or the program deletes it and goes on): each such
        # call ends before the application does, or is refused, never
        # with Qt's fatal message.
        work = textwrap.dedent("""
            import threading, time
            def work():
                while True:
                    try:
                        pm = QPixmap(24, 24)
                        pm.fill(Qt.blue)
                        p = QPainter(pm)
                        p.drawLine(0, 0, 23, 23)
                        p.end()
                        QIconSet(pm)
                        QSimpleRichText("<b>bold</b> text", QFont()).height()
                        QFontMetrics(QFont()).width("text")
                        tab = QTab("t")
                        tab.setIconSet(QIconSet(pm))
                        QTab(tab)
                    except RuntimeError:
                        pass
            def start():
                for _ in range(6):
                    threading.Thread(target=work, daemon=True).start()
            """)
        # The end meets a construction in one run of a few: each row runs four times.
        self.check([(f"{name}, run {run}", body, status, text) for run in range(1, 5) for name, body, status, text in [
            ("main returns", work + textwrap.dedent("""
                def main(argv):
                    app = QApplication(argv)
                    w = QLabel("busy", None)
                    w.show()
                    start()
                    for _ in range(5):
                        app.processEvents()
                        w.repaint()
                        time.sleep(0.005)
                """), 0, None),
            ("the application deleted", work + textwrap.dedent("""
                def main(argv):
                    app = QApplication(argv)
                    start()
                    for _ in range(5):
                        app.processEvents()
                        time.sleep(0.005)
                    del app
                    time.sleep(0.2)
                    print("went on")
                """), 0, "went on"),
        ]])

    def test_worker_threads_connecting_while_the_gui_thread_delivers(self):
        # Two workers connect and undo one slot of an object the GUI thread
        # owns, over and over, while the GUI thread delivers its signal: a
        # proxy a worker undoes may be the one Qt is calling into.
        script = textwrap.dedent("""
            import threading, time
            app = QApplication([])
            heard = []
            def tick(*args):
                heard.append(1)
            class Rx(QObject):
                def tick(self, *args):
                    heard.append(1)
            rx = Rx()
            QObject.connect(rx, "9heard", tick)
            tx = %s
            receiver = %s
            stop = []
            def work():
                while not stop:
                    QObject.connect(tx, signal, *receiver)
                    QObject.disconnect(tx, signal, *receiver)
            workers = [threading.Thread(target=work) for _ in range(2)]
            for t in workers:
                t.start()
            end = time.monotonic() + 3
            while time.monotonic() < end:
                deliver()
            stop.append(1)
            for t in workers:
                t.join()
            del heard[:]
            QObject.connect(tx, signal, *receiver)
            end = time.monotonic() + 5
            while not heard and time.monotonic() < end:
                deliver()
            print("heard after", len(heard) > 0, QObject.disconnect(tx, signal, *receiver))""")
        transmitters = [
            ("timer", "QTimer()\nsignal = '2timeout()'\ntx.start(0)\ndeliver = app.processEvents"),
            ("emitted", "QAction(None)\nsignal = '2activated()'\ndeliver = lambda: tx.emit(signal, ())"),
        ]
        receivers = [("function", "(tick,)"), ("bound method", "(rx.tick,)"), ("python signal", "(rx, '9heard')")]
        self.check([(f"{tname} into {rname}", RAISES + script % (tx, rx), 0, "heard after True True")
                    for tname, tx in transmitters for rname, rx in receivers])

    def test_classes_changed_between_wrapped_classes(self):
        # An object's class, or a class's bases, change to Python classes of
        # the same wrapped class only: the native object stays what it was.
        self.check([("class and bases", RAISES + textwrap.dedent("""
            import gc
            app = QApplication([])
            class Label(QLabel): pass
            class Label2(QLabel): pass
            class View(QListView): pass
            class Mixin: pass
            top = QWidget()
            a, b = Label("a", top), View(top)
            expect(lambda: setattr(a, "__class__", View))
            expect(lambda: setattr(b, "__class__", Label))
            expect(lambda: setattr(Label, "__bases__", (QListView,)))
            expect(lambda: setattr(QLabel, "__bases__", (QFrame,)))
            a.__class__ = Label2
            Label.__bases__ = (Mixin, QLabel)
            print(type(a).__name__, Label.__mro__[1].__name__, a.text(), b.parent() is top)
            del app
            gc.collect()
            print("ended")"""), 0,
            "raised TypeError\nraised TypeError\nraised TypeError\nraised TypeError\nLabel2 Mixin a True\nended")])
