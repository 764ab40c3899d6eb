"""Deletion cases of the robustness suite (see robust.py)."""
import textwrap

from robust import Case, RAISES


class Deletion(Case):
    """Objects deleted, destroyed or released while Qt still works on them or on
    the objects around them: a parent deleted under a live child, a deletion asked
    for while Qt shows the widget, a window destroyed inside its own handling."""

    def test_receiver_deleted_with_its_parent(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("itself as the receiver", """
                app = QApplication([])
                top = QWidget()
                child = QPushButton("c", top)
                other = QPushButton("o", None)
                del top
                expect(lambda: child.connect(other, "2clicked()", "1hide()"))""", "raised RuntimeError"),
            ("only a bound method left", """
                app = QApplication([])
                w = QPushButton("w", None)
                other = QPushButton("o", None)
                w.connect
                connect = w.connect     # taken from the cache: it holds only the wrapper
                del w
                import gc; gc.collect()
                expect(lambda: connect(other, "2clicked()", "1hide()"))""", "raised RuntimeError"),
        ]])

    def test_combo_box_editor_deleted_under_it(self):
        # Qt sends the editor events from its own destructor, which reached
        # the combo box's event filter as a line edit no longer whole.
        self.check([("editor closed with deletion", """
            app = QApplication([])
            top = QWidget()
            combo = QComboBox(True, top)
            combo.insertItem("a")
            edit = QLineEdit(combo)
            combo.setLineEdit(edit)
            top.show()
            edit.setFocus()
            app.processEvents()
            print(edit.close(True))
            app.processEvents()
            print(combo.lineEdit(), combo.currentText())
            """, 0, "True\nNone a")])

    def test_main_window_tool_bar_closed_with_deletion(self):
        # The Qt 6 bar that carries the tool bar goes later, and read its own
        # members after Qt's handler of that deletion had freed them.
        self.check([(f"{'shown' if shown else 'hidden'} main window", RAISES + textwrap.dedent(f"""
            app = QApplication([])
            main = QMainWindow()
            bar = QToolBar(main)
            QToolButton(bar).setText("b")
            main.setCentralWidget(QLabel("central", main))
            if {shown}:
                main.show()
            app.processEvents()
            print(bar.close(True))
            for i in range(5):
                app.processEvents()
            print("measured", main.sizeHint().width() > 0)
            expect(bar.show)
            """), 0, "True\nmeasured True\nraised RuntimeError") for shown in (False, True)])

    def test_window_released_while_qt_adds_a_layout_to_its_layout(self):
        # Counting the new layout's items reports its missing iterator();
        # the report runs Python, which let go of the window, and the window
        # took the parent layout with it while Qt was still adding to it.
        self.check([("excepthook lets the window go", RAISES + textwrap.dedent("""
            app = QApplication([])
            windows = [QWidget()]
            box = QVBoxLayout(windows[0])
            def hook(*exc):
                print("hook:", exc[1])
                windows.clear()
            sys.excepthook = hook
            QLayout(box)
            expect(box.margin)
            """), 0, "hook: QLayout.iterator() is abstract and must be overridden\nraised RuntimeError")])

    def test_deletion_asked_while_qt_works_on_the_widget(self):
        # A deferred deletion asked for outside any event loop ran in the
        # first nested loop or processEvents, while Qt was still showing or
        # resizing the widget.
        self.check([(name, RAISES + textwrap.dedent("""
                app = QApplication([])
                class W(QWidget):
                    def showEvent(self, e):
                        qApp.processEvents()
                    def resizeEvent(self, e):
                        QTimer.singleShot(0, qApp.exit_loop)
                        qApp.enter_loop()
                """) + textwrap.dedent(body), 0, text) for name, body, text in [
            ("close(True), then shown", """
                w = W()
                print(w.close(True))
                expect(w.show)""", "True\nraised RuntimeError"),
            ("a destructive close, then shown", """
                w = W(None, "w", Qt.WDestructiveClose)
                print(w.close())
                expect(w.show)""", "True\nraised RuntimeError"),
            ("close(True) in a slot outside any loop, then resized and shown", """
                w = W()
                edit = QLineEdit(None)
                def changed(text):
                    w.close(True)
                    w.resize(50, 60)
                    w.show()
                    print("inside", w.width())
                QObject.connect(edit, "2textChanged(const QString&)", changed)
                edit.setText("x")
                expect(w.width)""", "inside 50\nraised RuntimeError"),
            ("close(True) in a slot of the event loop, then shown", """
                w = W()
                def later():
                    w.close(True)
                    w.show()
                    print("inside", w.isVisible())
                    QTimer.singleShot(0, qApp.quit)
                QTimer.singleShot(0, later)
                app.exec_loop()
                app.processEvents()
                expect(w.width)""", "inside True\nraised RuntimeError"),
        ]])

    def test_sender_deleted_from_its_own_signals_slot(self):
        # A Python slot runs a loop in which a deletion the widget's own call
        # asked for earlier (a string connection to deleteLater()) comes due:
        # the call that emitted the signal (setValue, setOn, animateClick,
        # setText) went on with the widget freed. It now goes once the slot
        # has returned, with its parent when the parent is the one asked.
        self.check_with_and_without_window_manager([(name, textwrap.dedent("""
            app = QApplication([])
            win = QMainWindow()
            tools = QToolBar("tools", win)
            QToolButton(tools).setText("t")
            central = QWidget(win)
            lay = QVBoxLayout(central)
            spin, box, edit = QSpinBox(central), QCheckBox("c", central), QLineEdit(central)
            for w in (spin, box, edit, QTextEdit(central)):
                lay.addWidget(w)
            win.setCentralWidget(central)
            win.show()
            app.processEvents()
            helper = QTimer()
            def slot(*args):
                helper.start(0, True)
                for _ in range(20):
                    app.processEvents()
                print("slot")
            """) + textwrap.dedent(body) + textwrap.dedent("""
            QObject.connect(helper, "2timeout()", doomed, "1deleteLater()")
            QObject.connect(sender, signal, slot)
            def alive(w):
                try:
                    return w.isVisible()
                except RuntimeError:
                    return False
            fire()
            QTimer.singleShot(150, app.quit)
            app.exec_loop()
            print("alive", [alive(w) for w in (spin, box, edit)])"""), 0, text)
            for name, body, text in [
                ("spin box value", """
                    sender, signal, doomed, fire = spin, "2valueChanged(int)", spin, lambda: spin.setValue(5)""",
                 "slot\nalive [False, True, True]"),
                ("check box toggled", """
                    sender, signal, doomed, fire = box, "2toggled(bool)", box, lambda: box.setOn(True)""",
                 "slot\nalive [True, False, True]"),
                ("animated click pressed", """
                    sender, signal, doomed, fire = box, "2pressed()", box, box.animateClick""", "slot\nalive [True, False, True]"),
                ("line edit text", """
                    sender, signal, doomed = edit, "2textChanged(const QString&)", edit
                    fire = lambda: edit.setText("x")""", "slot\nalive [True, True, False]"),
                ("parent of the spin box", """
                    sender, signal, doomed, fire = spin, "2valueChanged(int)", central, lambda: spin.setValue(5)""",
                 "slot\nalive [False, False, False]"),
            ]])

    def test_window_destroyed_while_qt_works_on_it(self):
        # A window state change asks the size hint of a window it has not
        # resized yet, then goes on with the window it had: destroyed from
        # there (the destruction waits for the event loop, which the hint
        # may run itself), the window went under it.
        self.check([(f"{how}, then {then}", textwrap.dedent(f"""
                app = QApplication([])
                class W(QWidget):
                    def sizeHint(self):
                        if self.asked:
                            self.asked = False
                            self.destroy()
                            {then}
                        return QSize(120, 80)
                w = W()
                w.asked = True
                w.{how}()
                app.processEvents()
                print("after", w.isVisible())
                w.show()
                app.processEvents()
                print("again", w.isVisible())"""), 0, "after False\nagain True")
            for how in ("showMaximized", "showMinimized", "showNormal", "show", "adjustSize")
            for then in ("pass", "app.processEvents()",
                         "QTimer.singleShot(0, app.exit_loop); app.enter_loop()")])

    def test_widget_deleted_while_a_size_hint_runs_a_loop_as_its_window_shows(self):
        # Qt shows a window's widgets one by one from a list of their
        # parent's children it took first, asking each one's size hint as it
        # lays it out; a size hint that ran a pop-up's loop, in which a later
        # child of that list was deleted (a widget, or the animation Qt runs
        # for a main window's central widget, done meanwhile), left Qt
        # showing a deleted object. The deletion waits until the window is shown.
        program = RAISES + textwrap.dedent("""
            from userinput import run_events
            app = QApplication([])
            top = QMainWindow()
            top.resize(300, 200)
            central = QWidget(top)
            top.setCentralWidget(central)
            other = QPopupMenu(top)
            other.insertItem("other")
            asked = []
            class Hinted(QLabel):
                def sizeHint(self):
                    if not asked:
                        asked.append(True)
                        QTimer.singleShot(0, lambda: GO)
                        QTimer.singleShot(150, other.hide)
                        other.exec_loop(QPoint(40, 40))
                    return QLabel.sizeHint(self)
            box = QVBox(central)
            Hinted("hinted", box)
            buttons = [QPushButton("b%d" % i, central) for i in range(3)]
            top.show()
            run_events(0.3)
            print("asked", asked, "shown", top.isVisible())
            expect(DELETED.isVisible)
            """)
        self.check_with_and_without_window_manager([
            (go, program.replace("GO", go).replace("DELETED", gone), 0,
             "asked [True] shown True\nraised " + ("nothing" if go == "None" else "RuntimeError"))
            for go, gone in [("None", "buttons[1]"), ("buttons[1].close(True)", "buttons[1]"),
                             ('QTimer.singleShot(0, buttons[2], "1deleteLater()")', "buttons[2]"),
                             ("box.close(True)", "box")]])

    def test_parent_deleted_under_a_print_dialog(self):
        # The dialog is the parent's child, deleted with it while it runs.
        self.check([(name, textwrap.dedent(body), 0, "setup False") for name, body in [
            ("closed before the dialog runs", """
                app = QApplication([])
                top = QWidget()
                top.show()
                top.close(True)
                class Ender(QObject):
                    def customEvent(self, e):
                        qApp.exit_loop()
                ender = Ender()
                postThreadEvent(ender, QCustomEvent(QEvent.User + 1))
                try:
                    print("setup", QPrinter().setup(top))
                except RuntimeError:
                    print("setup False")
                app.processEvents()"""),
            ("closed by a posted event that ends the loop", """
                app = QApplication([])
                top = QWidget()
                top.show()
                class Closer(QObject):
                    def customEvent(self, e):
                        top.close(True)
                        qApp.exit_loop()
                closer = Closer()
                postThreadEvent(closer, QCustomEvent(QEvent.User + 1))
                print("setup", QPrinter().setup(top))
                app.processEvents()"""),
        ]])

    def test_button_group_going_while_its_button_has_the_focus(self):
        # The group, hidden as it goes, takes the focus from a button held
        # down, which then signals its release: the group has gone by then.
        self.check([(name, textwrap.dedent("""
                import gc
                from userinput import activate, run_events
                app = QApplication([])
                group = QButtonGroup(None)
                group.resize(200, 100)
                b = """ + make + """
                group.insert(b)
                group.show()
                activate(group)
                b.setFocus()
                run_events(0.2)
                b.animateClick()
                del b, group
                gc.collect()
                run_events(0.3)
                print("gone")"""), 0, "gone") for name, make in [
            ("radio button", 'QRadioButton("r", group)'),
            ("toggle button", 'QPushButton("p", group); b.setToggleButton(True)'),
        ]])

    def test_tab_bar_closed_under_its_tab_widget(self):
        # The tab widget hears of its bar's destruction when the bar is a
        # tab bar no more; it drops its pages' places and makes a new bar.
        self.check([(how, textwrap.dedent(f"""
                app = QApplication([])
                tabs = QTabDialog()
                page = QLabel("page", tabs)
                tabs.addTab(page, "one")
                tabs.show()
                app.processEvents()
                {how}
                app.processEvents()
                tabs.addTab(QLabel("again", tabs), "two")
                app.processEvents()
                print("bar", tabs.tabBar() is not None, "count", tabs.tabBar().count())
                tabs.close(True)
                app.processEvents()"""), 0, "bar True count 1")
            for how in ("tabs.tabBar().close(True)", "tabs.setTabBar(QTabBar(None))")])

    def test_box_gone_while_it_waits_to_take_a_child(self):
        # A child's destroyed() runs the event loop as the box's base
        # destructor deletes the children: the box's posted take of the child
        # made just before ran on what was no longer a box.
        program = textwrap.dedent("""
            app = QApplication([])
            top = QMainWindow()
            box = MAKE
            first = QLabel("first", box)
            top.setCentralWidget(box)
            top.show()
            app.processEvents()
            QObject.connect(first, "2destroyed()", lambda: app.processEvents())
            QLabel("waiting", box)
            GO
            app.processEvents()
            print("survived")
            """)
        self.check_with_and_without_window_manager([
            (f"{name}, {go}", program.replace("MAKE", make).replace("GO", go), 0, "survived")
            for name, make in [("horizontal box", "QHBox(top)"), ("vertical box", "QVBox(top)"),
                               ("group box with columns", 'QGroupBox(2, Qt.Horizontal, "g", top)')]
            for go in ("del top", "box.close(True)")])

    def test_view_part_deleted_under_its_view(self):
        # A part Qt 3 gave out (a scroll view's viewport, a list view's
        # header) deleted by a deferred deletion: the view's destructor and
        # its layout went on using it. The part stays while its view lives.
        program = textwrap.dedent("""
            import gc
            app = QApplication([])
            top = QWidget()
            top.resize(300, 240)
            view = MAKE
            if isinstance(view, QListView):
                view.addColumn("column")
                view.setColumnWidthMode(0, QListView.Maximum)
                QListViewItem(view, "item")
            elif isinstance(view, QListBox):
                view.insertItem("item")
            view.resize(200, 200)
            top.show()
            app.processEvents()
            part = view.PART()
            if HOW == "close":
                print("closed", part.close(True))
            elif HOW == "slot":
                QTimer.singleShot(0, part, "1deleteLater()")
            else:
                child = QObject(part)
                QObject.connect(child, "2destroyed()", part, "1deleteLater()")
                QTimer.singleShot(0, child, "1deleteLater()")
            for i in range(3):
                app.processEvents()
            if isinstance(view, QListView):
                QListViewItem(view, "another item, a longer one")
                view.triggerUpdate()
            view.resize(180, 160)
            QTimer.singleShot(50, app.quit)
            app.exec_loop()
            print("kept", view.PART() is part)
            del view, top
            gc.collect()
            app.processEvents()
            print("survived")
            """)
        rows = [(part, how) for part in ("QScrollView(top).viewport", "QListView(top).header")
                for how in ("close", "slot", "destroyed")]
        rows += [(part, "slot") for part in ("QListView(top).viewport", "QListBox(top).viewport",
                                             "QTextEdit(top).viewport")]
        cases = []
        for part, how in rows:
            make, method = part.rsplit(".", 1)
            body = program.replace("MAKE", make).replace("PART", method).replace("HOW", repr(how))
            cases.append((f"{part}() by {how}", body, 0, "kept True\nsurvived"))
        self.check_with_and_without_window_manager(cases)

    def test_widget_made_in_a_window_that_is_going(self):
        # Qt emits a window's destroyed() before it deletes the window's
        # children: a widget made then in one of them joined a window half
        # taken apart. It is refused, in the window itself too; one made
        # elsewhere is not.
        program = RAISES + textwrap.dedent("""
            app = QApplication([])
            top = QMainWindow()
            inner = QFrame(top)
            deeper = QFrame(inner)
            top.setCentralWidget(inner)
            elsewhere = QWidget()
            made = []
            def going():
                expect(lambda: made.append(QPushButton("late", PARENT)))
                made.append(QLabel("elsewhere", elsewhere))
            QObject.connect(top, "2destroyed()", going)
            top.show()
            app.processEvents()
            GO
            app.processEvents()
            print("made", len(made), made[-1].parent() is elsewhere)
            """)
        self.check_with_and_without_window_manager([
            (f"in {parent}, {go}", program.replace("PARENT", parent).replace("GO", go), 0,
             "raised RuntimeError\nmade 1 True")
            for parent, go in [("inner", "del top"), ("deeper", "del top"), ("inner", "top.close(True)"),
                               ("top", "top.close(True)")]])
