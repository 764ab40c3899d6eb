"""Containers cases of the robustness suite (see robust.py)."""
import textwrap

from robust import Case, RAISES

# A shown main window with a menu, a tool bar, and a line edit beside a text
# edit in its central box.
MAIN_WINDOW = textwrap.dedent("""
    from userinput import run_events
    app = QApplication([])
    main = QMainWindow()
    main.setCaption("main")
    main.menuBar().insertItem("&File", QPopupMenu(main))
    QToolBar(main).setLabel("tools")
    box = QHBox(main)
    main.setCentralWidget(box)
    QLineEdit(box)
    QTextEdit(box)
    main.resize(400, 300)
    main.show()
    run_events(0.3)
    """)


# holds(a, b): whether widget b is a or lies inside it.
HOLDS = textwrap.dedent("""
    def holds(a, b):
        while b is not None:
            if b is a:
                return True
            b = b.parent()
        return False
    """)


class Containers(Case):
    """Layouts and containers whose items answer otherwise than they are, hold
    themselves, or are changed by handlers that Qt calls while it walks them."""

    def test_layout_whose_layout_answers_otherwise(self):
        # The checks ask the native object what it is, not the override.
        self.check([(name, RAISES + textwrap.dedent("""
                app = QApplication([])
                other = QVBoxLayout()
                class L(QVBoxLayout):
                    def layout(self):
                        return ANSWER
                """).replace("ANSWER", answer) + textwrap.dedent(body), 0, "raised ValueError")
            for name, answer, body in [
                ("its own child layout, answering None", "None", """
                    l = L()
                    expect(lambda: l.addChildLayout(l))
                    print("parent", l.parent())"""),
                ("added to itself, answering another layout", "other", """
                    l = L()
                    expect(lambda: l.addLayout(l))"""),
                ("added to its child, answering None", "None", """
                    l = L()
                    inner = QHBoxLayout()
                    l.addLayout(inner)
                    expect(lambda: inner.addLayout(l))"""),
            ]])

    def test_layout_items_whose_answers_change_between_calls(self):
        # Qt asks an item for its widget twice in a row and trusts both
        # answers: an override alternating between a widget and None made it
        # use the null one.
        self.check([(name, RAISES + textwrap.dedent("""
                app = QApplication([])
                top = QWidget()
                w = QPushButton("b", top)
                calls = []
                def alternate(answer):
                    calls.append(1)
                    return answer if len(calls) % 2 else None
                """) + textwrap.dedent(body) + textwrap.dedent("""
                print("asked", len(calls) > 0)"""), 0, "asked True")
            for name, body in [
                ("grid layout's widget, measured by its parent grid", """
                    class C(QGridLayout):
                        def widget(self):
                            return alternate(w)
                    outer = QGridLayout()
                    c = C(outer)
                    outer.expanding()
                    outer.minimumSize(), outer.sizeHint(), outer.maximumSize()"""),
                ("widget item's widget, laid out in a shown window", """
                    class I(QWidgetItem):
                        def widget(self):
                            return alternate(w)
                    box = QVBoxLayout(top)
                    for i in range(3):
                        box.addItem(I(QPushButton(str(i), top)))
                    top.show()
                    app.processEvents()
                    top.resize(300, 200)
                    app.processEvents()
                    box.expanding(), box.minimumSize()"""),
            ]])

    def test_layout_kept_by_a_python_add_item(self):
        # Qt hands addItem a layout as its item part, at another address than
        # the layout: Python was given a second wrapper of that part, which
        # nothing detached when the layout went with its parent layout.
        self.check([(name, RAISES + textwrap.dedent("""
                app = QApplication([])
                kept = []
                class L(QLayout):
                    def addItem(self, item):
                        kept.append(item)
                    def iterator(self):
                        return QVBoxLayout().iterator()
                top = L()
                inner = L()
                """) + textwrap.dedent(body) + textwrap.dedent("""
                print("same wrapper", kept[0] is inner)
                del top, inner
                import gc; gc.collect()
                expect(kept[0].sizeHint)
                expect(kept[0].widget)"""), 0, "same wrapper True\nraised RuntimeError\nraised RuntimeError")
            for name, body in [
                ("given through the base addItem", "QLayout.addItem(top, inner)"),
                ("made with the parent layout", "inner = L(top)"),
            ]])

    def test_button_group_inside_its_own_button(self):
        # The group goes with its button's children, while the button is
        # being destroyed and no button any more.
        self.check([(name, RAISES + "import gc\napp = QApplication([])\n" + textwrap.dedent(body), 0, text)
                    for name, body, text in [
            ("top-level button", """
                b = QPushButton(None)
                g = QButtonGroup(b)
                g.insert(b)
                del g, b
                gc.collect()
                print("gone")""", "gone"),
            ("button inside a window", """
                w = QWidget()
                b = QPushButton("b", w)
                g = QButtonGroup(b)
                print("id", g.insert(b))
                del g, b
                gc.collect()
                del w
                gc.collect()
                print("gone")""", "id 0\ngone"),
            ("radio buttons, one inside the group", """
                r = QRadioButton("r", None)
                g = QButtonGroup(r)
                g.insert(r)
                inner = QRadioButton("i", g)
                inner.setChecked(True)
                r.setChecked(True)
                print("inner on", inner.isChecked())
                del g, r, inner
                gc.collect()
                print("gone")""", "inner on False\ngone"),
            ("group asked while its button goes", """
                b = QPushButton(None)
                watcher = QObject(b)
                g = QButtonGroup(b)
                g.insert(b, 4)
                def ask():
                    g.setButton(4)
                    print("asked", g.selected() is None)
                QObject.connect(watcher, "2destroyed()", ask)
                del b
                gc.collect()
                expect(g.selected)""", "asked True\nraised RuntimeError"),
        ]])

    def test_status_bar_given_a_widget_it_shows(self):
        # A widget added again to a status bar that shows it stays there
        # once; the bar lays out what it still shows once the widget leaves
        # or goes.
        self.check([(name, textwrap.dedent("""
                import gc
                app = QApplication([])
                """ + make + """
                e = QTextEdit(None)
                bar.addWidget(e, 1, True)
                bar.addWidget(e)
                bar.addWidget(e, 2)
                bar.topLevelWidget().show()
                app.processEvents()
                """) + textwrap.dedent(body) + textwrap.dedent("""
                gc.collect()
                bar.addWidget(QLabel("more", None))
                bar.setSizeGripEnabled(False)
                bar.message("message")
                bar.topLevelWidget().resize(300, 200)
                for i in range(5):
                    app.processEvents()
                print("laid out")"""), 0, text) for name, make, body, text in [
            ("taken by another bar that goes", "bar = QStatusBar(None)", """
                other = QStatusBar(None)
                other.addWidget(e)
                app.processEvents()
                print("taken", e.parent() is other)
                del e, other""", "taken True\nlaid out"),
            ("closed and deleted", "bar = QStatusBar(None)", """
                e.close(True)
                del e""", "laid out"),
            ("a main window's, closed and deleted", "main = QMainWindow(); bar = main.statusBar()", """
                e.close(True)
                del e""", "laid out"),
        ]])

    def test_containers_changed_by_handlers_qt_calls_while_walking_them(self):
        # A handler that Qt calls while it measures, lays out, paints or
        # notifies a container hands a widget to that container or to one of
        # another window. The change happens once Qt is out of the walk, and
        # takes: the widget ends up where it was handed.
        program = MAIN_WINDOW + textwrap.dedent("""
            from userinput import activate
            once, armed = [], [True]
            def first():
                if once or not armed:
                    return False
                once.append(True)
                return True
            """)
        check = textwrap.dedent("""
            for i in range(3):
                run_events(0.3)
            print("handed:", bool(once), where())
            main.close(True)
            run_events(0.2)
            """)
        cases = [(name, program + textwrap.dedent(body) + check, 0, "handed: True True")
                 for name, body in [
            ("list box resized inside its grid's measure, re-added at a cell", """
                armed.clear()
                w = QWidget(box)
                g = QGridLayout(w, 2, 2)
                class Box(QListBox):
                    def resizeContents(self, cw, ch):
                        if first():
                            g.addWidget(self, 1, 1)
                        QListBox.resizeContents(self, cw, ch)
                lb = Box(w)
                lb.insertItem("item")
                g.addWidget(lb, 0, 0)
                for r, c in ((0, 1), (1, 0)):
                    g.addWidget(QLabel("label", w), r, c)
                run_events(0.2)
                for i in range(30):
                    lb.insertItem("more")
                armed.append(True)
                w.adjustSize()
                where = lambda: lb.parent() is w and lb.isVisible()"""),
            ("list box resized inside its grid's measure, added again", """
                armed.clear()
                w = QWidget(box)
                g = QGridLayout(w, 2, 2)
                class Box(QListBox):
                    def resizeContents(self, cw, ch):
                        if first():
                            g.add(self)
                        QListBox.resizeContents(self, cw, ch)
                lb = Box(w)
                lb.insertItem("item")
                g.addWidget(lb, 0, 0)
                for r, c in ((0, 1), (1, 0)):
                    g.addWidget(QLabel("label", w), r, c)
                run_events(0.2)
                for i in range(30):
                    lb.insertItem("more")
                armed.append(True)
                w.adjustSize()
                where = lambda: lb.parent() is w"""),
            ("status bar label's size hint adds to the bar", """
                bar = main.statusBar()
                more = []
                class Label(QLabel):
                    def sizeHint(self):
                        if first():
                            more.append(QLabel("more", bar))
                            bar.addWidget(more[-1])
                        return QLabel.sizeHint(self)
                armed.clear()
                label = Label("label", bar)
                bar.addWidget(label)
                run_events(0.2)
                armed.append(True)
                label.setText("a longer text")
                where = lambda: more[0].parent() is bar and more[0].isVisible()"""),
            ("spin box text in the status bar adds to the bar", """
                bar = main.statusBar()
                more = []
                class Spin(QSpinBox):
                    def mapValueToText(self, v):
                        if first():
                            more.append(QLabel("more", bar))
                            bar.addWidget(more[-1])
                        return str(v)
                armed.clear()
                spin = Spin(bar)
                bar.addWidget(spin)
                run_events(0.2)
                armed.append(True)
                spin.setRange(0, 100000)
                where = lambda: more[0].parent() is bar and more[0].isVisible()"""),
            ("frame painted hands itself to a layout", """
                holder = QWidget(box)
                lay = QVBoxLayout(holder)
                class Frame(QFrame):
                    def drawContents(self, p):
                        QFrame.drawContents(self, p)
                        if first():
                            lay.add(self)
                f = Frame()
                f.show()
                where = lambda: f.parent() is holder and not f.isTopLevel()"""),
            ("button painted hands itself to a wizard", """
                wiz = QWizard(None)
                wiz.show()
                class Button(QPushButton):
                    def drawButton(self, p):
                        QPushButton.drawButton(self, p)
                        if first():
                            wiz.addPage(self, "page")
                b = Button("b", None)
                b.show()
                where = lambda: wiz.indexOf(b) == 0 and not b.isTopLevel()"""),
            ("widget painted hands itself to a tab widget", """
                tabs = QTabWidget(box)
                class Page(QWidget):
                    def paintEvent(self, e):
                        if first():
                            tabs.addTab(self, "page")
                page = Page()
                page.show()
                where = lambda: tabs.indexOf(page) == 0 and not page.isTopLevel()"""),
            ("scroll view painted becomes a central widget", """
                class View(QScrollView):
                    def drawContentsOffset(self, p, x, y, cx, cy, cw, ch):
                        if first():
                            main.setCentralWidget(self)
                v = View()
                v.resizeContents(300, 300)
                v.show()
                where = lambda: main.centralWidget() is v"""),
            ("splitter's label measured hands itself to a layout", """
                holder = QWidget(box)
                lay = QVBoxLayout(holder)
                split = QSplitter(box)
                class Label(QLabel):
                    def sizeHint(self):
                        if first():
                            lay.add(self)
                        return QLabel.sizeHint(self)
                armed.clear()
                label = Label("label", split)
                QLabel("other", split)
                run_events(0.2)
                armed.append(True)
                label.setText("a longer text")
                where = lambda: label.parent() is holder and label.isVisible()"""),
            ("splitter's edit polished becomes a menu's item", """
                menu = QPopupMenu(main)
                split = QSplitter(None)
                class Edit(QTextEdit):
                    def polish(self):
                        if first():
                            menu.insertItem(self)
                        QTextEdit.polish(self)
                e = Edit(split)
                split.show()
                where = lambda: e.parent() is menu and menu.count() == 1"""),
            ("status bar shown, its edit moved adds to the bar", """
                bar = QStatusBar(None)
                more = []
                class Edit(QTextEdit):
                    def moveEvent(self, e):
                        if first():
                            more.append(QLabel("more", None))
                            bar.addWidget(more[-1])
                        QTextEdit.moveEvent(self, e)
                bar.addWidget(Edit(bar), 1, True)
                bar.show()
                where = lambda: more[0].parent() is bar and more[0].isVisible()"""),
            ("status bar shown, its edit moved adds itself again", """
                bar = QStatusBar(None)
                class Edit(QTextEdit):
                    def moveEvent(self, e):
                        if first():
                            bar.addWidget(self)
                        QTextEdit.moveEvent(self, e)
                e = Edit(bar)
                bar.addWidget(e, 1, True)
                bar.show()
                where = lambda: e.parent() is bar and e.isVisible()"""),
            ("status bar shown, its edit's show adds to the bar", """
                bar = QStatusBar(None)
                more = []
                class Edit(QTextEdit):
                    def show(self):
                        if not armed:
                            return
                        if first():
                            more.append(QLabel("more", None))
                            bar.addWidget(more[-1])
                        QTextEdit.show(self)
                armed.clear()
                bar.addWidget(Edit(bar))
                armed.append(True)
                bar.show()
                where = lambda: more[0].parent() is bar and more[0].isVisible()"""),
            ("status bar shown, its edit's show adds itself as permanent", """
                bar = QStatusBar(None)
                class Edit(QTextEdit):
                    def show(self):
                        if not armed:
                            return
                        if first():
                            bar.addWidget(self, 1, True)
                        QTextEdit.show(self)
                armed.clear()
                e = Edit(bar)
                bar.addWidget(e)
                armed.append(True)
                bar.show()
                where = lambda: e.parent() is bar and e.isVisible()"""),
            ("dialog activated becomes a central widget", """
                class Dialog(QDialog):
                    def windowActivationChange(self, old):
                        QDialog.windowActivationChange(self, old)
                        if self.isActiveWindow() and first():
                            main.setCentralWidget(self)
                d = Dialog(None)
                d.resize(200, 100)
                d.show()
                activate(d)
                where = lambda: main.centralWidget() is d and not d.isTopLevel()"""),
            ("dialog closed on activation, its reject a central widget", """
                class Dialog(QDialog):
                    def windowActivationChange(self, old):
                        QDialog.windowActivationChange(self, old)
                        if self.isActiveWindow() and not once:
                            self.close(True)
                    def reject(self):
                        if first():
                            main.setCentralWidget(self)
                d = Dialog(None)
                d.resize(200, 100)
                d.show()
                activate(d)
                # The reject did not hide it: the close is refused, the
                # dialog stays, in the main window.
                where = lambda: main.centralWidget() is d and not d.isTopLevel()"""),
        ]] + [(f"status bar edit's size hint hands it to {name}", program + textwrap.dedent("""
                bar = main.statusBar()
                hints = []
                """ + make + """
                class Edit(QTextEdit):
                    def sizeHint(self):
                        # The second is asked while the bar lays itself out.
                        hints.append(True)
                        if len(hints) == 2 and first():
                            """ + take + """
                        return QTextEdit.sizeHint(self)
                e = Edit(None)
                bar.addWidget(e)
                where = lambda: """ + where) + check, 0, "handed: True True")
                for name, make, take, where in [
            ("a widget stack", "stack = QWidgetStack(box)", "stack.addWidget(self, 3)",
             "stack.id(e) == 3 and e.parent() is stack"),
            ("a wizard", "wiz = QWizard(None)", "wiz.addPage(self, 'page')", "wiz.indexOf(e) == 0 and not e.isTopLevel()"),
            ("a layout", "holder = QWidget(box); lay = QVBoxLayout(holder)", "lay.add(self)", "e.parent() is holder"),
        ]]
        self.check_with_and_without_window_manager(cases)

    def test_menu_widget_item_whose_widget_goes_elsewhere(self):
        # A widget shown as a pop-up menu's item that another container
        # takes, or that goes, leaves the menu; the menu lays out, changes
        # and goes without it, and the new holder keeps it.
        self.check([(name, textwrap.dedent("""
                import gc
                app = QApplication([])
                menu = QPopupMenu(None)
                w = QLabel("in the menu", None)
                menu.insertItem("before")
                item = menu.insertItem(w)
                menu.insertItem("after")
                menu.show()
                app.processEvents()
                """) + textwrap.dedent(body) + textwrap.dedent("""
                app.processEvents()
                menu.insertItem("more")
                menu.adjustSize()
                app.processEvents()
                print("items", menu.count())
                del menu
                gc.collect()
                app.processEvents()
                print("gone")"""), 0, text) for name, body, text in [
            ("taken by a tab widget that goes", """
                tabs = QTabWidget(None)
                tabs.addTab(w, "page")
                tabs.show()
                app.processEvents()
                print("page", tabs.indexOf(w))
                del tabs, w
                gc.collect()""", "page 0\nitems 4\ngone"),
            ("taken by a grid, kept past the menu", """
                holder = QWidget()
                grid = QGridLayout(holder, 2, 2)
                grid.addWidget(w, 1, 1)
                holder.show()""", "items 4\ngone"),
            ("taken by another menu", """
                other = QPopupMenu(None)
                other.insertItem(w)
                other.show()
                app.processEvents()
                del other
                gc.collect()""", "items 4\ngone"),
            ("closed and deleted while shown", """
                w.close(True)""", "items 4\ngone"),
        ]])
        # The holder keeps a widget the menu let go of.
        self.check([("grid's widget outlives the menu", textwrap.dedent("""
                import gc
                app = QApplication([])
                menu = QPopupMenu(None)
                w = QLabel("label", None)
                menu.insertItem(w)
                holder = QWidget()
                QVBoxLayout(holder).add(w)
                del menu
                gc.collect()
                print("kept", w.text(), w.parent() is holder)"""), 0, "kept label True")])

    def test_held_layout_change_that_would_lay_a_widget_inside_itself(self):
        # A size hint asked while Qt lays out h hands w to h's layout; the
        # change waits for Qt, and meanwhile h is laid out inside w (by a
        # second change the hint asks, which waits too, or at once). Run as
        # it was asked, the waiting change made w a child of its own child.
        # It is refused when it runs, as the same call made then would be:
        # whichever change comes first takes, the other leaves both alone.
        program = textwrap.dedent("""
            from userinput import run_events
            app = QApplication([])
            top = QWidget()
            h = QWidget(top)
            lay = LAYOUT
            w = QWidget(top)
            inner = QVBoxLayout(w)
            asked = []
            class Hint(QLabel):
                def sizeHint(self):
                    if not asked:
                        asked.append(1)
                        ADD
                        if THEN == "asked by the hint too":
                            inner.add(h)
                    return QLabel.sizeHint(self)
            lay.add(Hint("hint", h))
            top.resize(300, 200)
            top.show()
            if THEN == "made at once":
                inner.add(h)
            run_events(0.3)
            print("asked", bool(asked), "w in h", holds(h, w), "h in w", holds(w, h))
            top.close(True)
            run_events(0.1)
            """)
        box, grid = "QVBoxLayout(h)", "QGridLayout(h, 2, 2)"
        self.check([(f"{name}, then h into w {then}",
                     HOLDS + f"THEN = {then!r}\n" + program.replace("LAYOUT", layout).replace("ADD", add), 0,
                     f"asked True w in h {then != 'made at once'} h in w {then == 'made at once'}")
                    for name, layout, add in [
                        ("add", box, "lay.add(w)"),
                        ("box addWidget", box, "lay.addWidget(w, 1)"),
                        ("box insertWidget", box, "lay.insertWidget(0, w)"),
                        ("grid addWidget", grid, "lay.addWidget(w, 1, 1)"),
                        ("grid addMultiCellWidget", grid, "lay.addMultiCellWidget(w, 1, 1, 0, 1)"),
                    ]
                    for then in ("asked by the hint too", "made at once")])

    def test_held_layout_change_through_a_layout_without_a_widget(self):
        # A hint Qt asks while it lays out c (its layout measures s, and s
        # measures the hint) hands s to a layout with no widget of its own:
        # Qt takes s out of c's layout as that layout takes it, under the pass
        # that walks c's layout. The change waits for s's parent as it would
        # for the layout's widget, and is made once Qt is out.
        program = textwrap.dedent("""
            from userinput import run_events
            app = QApplication([])
            top = QWidget()
            c = QCheckBox(top)
            first = QVBoxLayout(c)
            s = HOLDER
            first.add(s)
            asked = []
            keep = []
            class Hint(QCheckBox):
                def minimumSizeHint(self):
                    if len(asked) < 2:
                        asked.append(1)
                        keep.append(LAYOUT)
                        keep[-1].add(s)
                    return QCheckBox.minimumSizeHint(self)
            hint = Hint("hint", s)
            INNER
            top.resize(300, 200)
            top.show()
            run_events(0.3)
            c.adjustSize()
            run_events(0.3)
            print("asked", len(asked), "s in c", s.parent() is c)
            top.close(True)
            run_events(0.1)
            """)
        self.check([(f"{holder} taken by {layout}",
                     program.replace("HOLDER", holder).replace("INNER", inner).replace("LAYOUT", layout), 0,
                     "asked 2 s in c True")
                    for holder, inner in [("QSplitter(c)", ""), ("QWidget(c)", "QVBoxLayout(s).add(hint)")]
                    for layout in ["QVBoxLayout(c)", "QGridLayout(c, 2, 2)", "QVBoxLayout()"]])

    def test_status_bar_widget_running_an_event_loop_in_its_size_hint(self):
        # Qt 3 allowed event loops in handlers: a widget that runs one from
        # its size hint, asked as the bar takes it, let the bar's layout
        # request rebuild the bar's layout under the rebuild that asked.
        program = MAIN_WINDOW + textwrap.dedent("""
            bar = main.statusBar()
            bar.addWidget(QLabel("first", bar), 1)
            run_events(0.3)
            loops = []
            class Busy(QLabel):
                def sizeHint(self):
                    if len(loops) < TIMES:
                        loops.append(1)
                        LOOP
                    return QLabel.sizeHint(self)
            busy = Busy("a label taller than the rest\\nof the bar", bar)
            bar.addWidget(busy, 2, PERMANENT)
            bar.message("message")
            run_events(0.3)
            busy.setText("shorter")
            run_events(0.3)
            bar.clear()  # the message hid the normal widgets
            run_events(0.2)
            print("loops", len(loops) > 0, "shown", busy.isVisible(), busy.parent() is bar)
            main.close(True)
            run_events(0.1)
            """)
        # One loop ended by a timer: a timer of an outer loop could end an
        # inner one instead.
        cases = [(f"{where}, {name}",
                  program.replace("LOOP", loop).replace("PERMANENT", str(permanent)).replace("TIMES", times), 0,
                  "loops True shown True True")
                 for where, permanent in [("normal", False), ("permanent", True)]
                 for name, loop, times in [
                     ("processEvents", "app.processEvents()", "3"),
                     ("enter_loop ended by a timer", "QTimer.singleShot(0, app.exit_loop); app.enter_loop()", "1"),
                 ]]
        self.check_with_and_without_window_manager(cases)

    def test_menu_given_itself_or_a_widget_holding_it_as_an_item(self):
        # A menu that shows itself, or a widget that holds it, as an item
        # would be a child of its own child: refused as layouts refuse it.
        self.check([(name, RAISES + textwrap.dedent("""
                import gc
                app = QApplication([])
                main = QMainWindow()
                bar = main.menuBar()
                popup = QPopupMenu(main)
                bar.insertItem("&File", popup)
                """) + textwrap.dedent(body) + textwrap.dedent("""
                print("items", menu.count())
                main.show()
                popup.popup(QPoint(10, 10))
                app.processEvents()
                popup.close()
                del main, bar, popup, menu
                gc.collect()
                app.processEvents()
                print("gone")"""), 0, "raised ValueError\nitems " + items + "\ngone")
            for name, body, items in [
                ("pop-up menu itself", """
                    menu = popup
                    expect(lambda: popup.insertItem(popup))""", "0"),
                ("menu bar itself", """
                    menu = bar
                    expect(lambda: bar.insertItem(bar))""", "1"),
                ("pop-up menu's own window", """
                    menu = popup
                    expect(lambda: popup.insertItem(main))""", "0"),
                ("menu bar's own window", """
                    menu = bar
                    expect(lambda: bar.insertItem(main, 7))""", "1"),
                ("widget holding the pop-up menu", """
                    holder = QVBox(None)
                    menu = QPopupMenu(holder)
                    menu.insertItem("one")
                    expect(lambda: menu.insertItem(holder))""", "1"),
                # The menu owns an item it does not show: laid out inside it,
                # the menu would delete its own holder with the item.
                ("menu bar laid out inside its widget item", """
                    menu = bar
                    w = QLabel("item", main)
                    bar.insertItem(w)
                    expect(lambda: QHBoxLayout(w).add(bar))""", "2"),
                ("pop-up menu laid out inside a child of its widget item", """
                    menu = popup
                    w = QVBox(None)
                    inner = QWidget(w)
                    popup.insertItem(w)
                    expect(lambda: QGridLayout(inner, 1, 1).addWidget(popup, 0, 0))""", "1"),
            ]])

    def test_held_changes_between_a_menu_and_its_widget_item(self):
        # The menu and its widget item changed from a size hint Qt asks as it
        # lays out the window: a change that waits for Qt is checked again
        # when it runs, and one made at once sees the item the menu owns.
        program = textwrap.dedent("""
            import gc
            from userinput import run_events
            app = QApplication([])
            top = QWidget()
            outer = QVBoxLayout(top)
            h = QWidget(top)
            lay = QVBoxLayout(h)
            outer.add(h)
            menu = MENU
            menu.insertItem("&File")
            asked = []
            class Hint(QLabel):
                def sizeHint(self):
                    if not asked:
                        asked.append(1)
                        CHANGE
                    return QLabel.sizeHint(self)
            lay.add(Hint("hint", h))
            top.resize(300, 200)
            top.show()
            run_events(0.3)
            print("asked", bool(asked), "menu in h", holds(h, menu), "items", menu.count())
            top.close(True)
            del menu, h, lay
            gc.collect()
            run_events(0.1)
            print("gone")
            """)
        self.check([(f"{menu}: {name}", RAISES + HOLDS + program.replace("MENU", menu).replace("CHANGE", change), 0,
                     f"{raised}asked True menu in h False items 2\ngone")
                    for menu in ("QMenuBar(top)", "QPopupMenu(top)")
                    for name, change, raised in [
                        ("laid out inside h, which then becomes its item", "lay.add(menu); menu.insertItem(h)", ""),
                        ("takes h as an item, then is laid out inside it",
                         "menu.insertItem(h); expect(lambda: lay.add(menu))", "raised ValueError\n"),
                        ("takes h as an item, then is laid out inside h's hint",
                         "menu.insertItem(h); expect(lambda: QHBoxLayout(self).add(menu))", "raised ValueError\n"),
                    ]])

