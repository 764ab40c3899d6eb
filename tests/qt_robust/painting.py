"""Painting cases of the robustness suite (see robust.py)."""
import textwrap

from robust import Case, RAISES


class Painting(Case):
    """Painters and paint passes in states a paint event never leaves them in."""

    def test_painters_that_are_not_active(self):
        # Never begun, ended, refused by a device without a paint engine, or
        # ended with its pixmap: every method that takes one draws nothing.
        self.check([("every painting method", textwrap.dedent("""
            app = QApplication([])
            bare = QPaintDevice(0)
            def ended():
                pm = QPixmap(8, 8)
                p = QPainter(pm)
                p.end()
                return p
            def orphaned():
                pm = QPixmap(8, 8)
                p = QPainter(pm)
                return p
            painters = [QPainter, lambda: QPainter(bare), ended, orphaned]
            class Check(QCheckBox): pass
            class Push(QPushButton): pass
            class Radio(QRadioButton): pass
            class Tool(QToolButton): pass
            class Frame(QFrame): pass
            class Label(QLabel): pass
            class Scroll(QScrollView): pass
            class Edit(QTextEdit): pass
            class Tabs(QTabBar): pass
            class Box(QListBox): pass
            class Text(QListBoxText): pass
            top = QWidget()
            buttons = [Check("c", top), Push("p", top), Radio("r", top), Tool(top)]
            frame, label, scroll, edit, tabs = Frame(top), Label("l", top), Scroll(top), Edit(top), Tabs(top)
            tabs.addTab(QTab("t"))
            box = Box(top)
            text = Text(box, "item")
            view = QListView(top)
            view.addColumn("c")
            item = QListViewItem(view, "x")
            rich = QSimpleRichText("<b>bold</b> text", QFont())
            top.show()
            app.processEvents()
            calls = 0
            for make in painters:
                for b in buttons:
                    b.drawButton(make()); b.drawButtonLabel(make())
                frame.drawFrame(make()); frame.drawContents(make()); label.drawContents(make())
                scroll.drawContents(make(), 0, 0, 10, 10); scroll.drawContentsOffset(make(), 0, 0, 0, 0, 10, 10)
                edit.drawContents(make(), 0, 0, 10, 10)
                tabs.paint(make(), tabs.tabAt(0), True)
                box.paintCell(make(), 0, 0)
                text.paint(make())
                item.paintCell(make(), QColorGroup(), 0, 20, 0)
                rich.setWidth(make(), 100)
                rich.draw(make(), 0, 0, QRect(0, 0, 50, 50), QColorGroup())
                qDrawShadePanel(make(), 0, 0, 10, 10, QColorGroup())
                calls += 1
            print("painted", calls, rich.width(), rich.height() > 0)
            """), 0, "painted 4 100 True"),
            ("rich text laid out for a device that goes", textwrap.dedent("""
                app = QApplication([])
                rich = QSimpleRichText("<b>bold</b> text " * 20, QFont())
                pm = QPixmap(40, 40)
                p = QPainter(pm)
                rich.setWidth(p, 120)
                p.end()
                del p, pm
                rich.setWidth(None, 80)
                target = QPixmap(200, 200)
                q = QPainter(target)
                rich.draw(q, 0, 0, QRect(0, 0, 200, 200), QColorGroup())
                q.end()
                print("laid out", rich.width(), rich.height() > 0)
                """), 0, "laid out 80 True"),
        ])

    def test_painter_on_a_pixmap_whose_item_goes(self):
        # A list box pixmap item hands out its own pixmap: a painter on it
        # ends as the item goes, and the item paints itself with a copy.
        self.check([(name, RAISES + textwrap.dedent("""
                import gc
                app = QApplication([])
                item = QListBoxPixmap(QPixmap(16, 16), None)
                pm = item.pixmap()
                p = QPainter(pm, True)
                """) + textwrap.dedent(body), 0, text) for name, body, text in [
            ("ended after the item", """
                del item
                gc.collect()
                print("ended", p.end())""", "ended False"),
            ("a new painter on the stale pixmap", """
                del item
                gc.collect()
                q = QPainter()
                expect(lambda: q.begin(pm))
                expect(lambda: QPainter(pm))""", "raised RuntimeError\nraised RuntimeError"),
            ("metrics of the stale pixmap", """
                m = QPaintDeviceMetrics(pm)
                p.end()
                del item
                gc.collect()
                expect(m.width)""", "raised RuntimeError"),
            ("the item painted with it", """
                class Item(QListBoxPixmap):
                    def draw(self, painter):
                        self.paint(painter)
                item = Item(QPixmap(16, 16), "text")
                pm = item.pixmap()
                pm.fill(Qt.red)
                p = QPainter(pm)
                item.draw(p)
                p.end()
                print("painted")""", "painted"),
            ("left at interpreter exit", "", None),
        ]])

    def test_painter_on_a_null_pixmap_another_holds(self):
        # Qt 6 detaches the pixmap it begins on, which broke on a null one
        # whose data an item's copy shared: the painter is inactive, as Qt 3
        # gave it, whoever else holds the pixmap.
        self.check([(name, textwrap.dedent(f"""
                app = QApplication([])
                pm = {make}
                {hold}
                p = QPainter(pm)
                p.drawLine(0, 0, 5, 5)
                print("ended", p.end(), "null", pm.isNull())
                q = QPainter()
                print("begun", q.begin(pm))
                """), 0, "ended False null True\nbegun False") for name, make, hold in [
            ("failed load in a list box item", 'QPixmap("missing.png")',
             'box = QListBox(); item = QListBoxPixmap(pm, "t"); box.insertItem(item)'),
            ("failed load in a label", 'QPixmap("missing.png")', "label = QLabel(None); label.setPixmap(pm)"),
            ("empty pixmap in an item", "QPixmap()", 'item = QListBoxPixmap(pm, "t")'),
        ]])

    def test_event_loops_entered_while_a_window_paints(self):
        # A paint handler runs an event loop; what that loop does to the
        # window (repaints of a window that changes size, deletions of its
        # widgets, the window's own deletion or destruction) waits until the
        # window is painted, and is not lost: it happens afterwards.
        program = RAISES + textwrap.dedent("""
            app = QApplication([])
            top = QWidget()
            top.resize(200, 150)
            class Painted(QWidget):
                paints = 0
                looping = False
                def paintEvent(self, e):
                    Painted.paints += 1
                    if not Painted.looping:
                        Painted.looping = True
                        if Painted.paints == 1:
                            QTimer.singleShot(0, run_inside)
                        QTimer.singleShot(20, qApp.exit_loop)
                        qApp.enter_loop()
                        Painted.looping = False
            painted = Painted(top)
            painted.setGeometry(0, 0, 100, 100)
            buttons = [QPushButton("b%d" % i, top) for i in range(4)]
            for i, b in enumerate(buttons):
                b.setGeometry(100, 20 * i, 100, 20)
            """)
        # The application ends once what a case's check reads has happened
        # (`settled`, polled), however long a loaded machine takes to show
        # and paint the window; the deadline only ends a case that never
        # gets there, and its check then fails.
        run = textwrap.dedent("""
            inside_ran = False
            def run_inside():
                global inside_ran
                inside_ran = True
                inside()
            def poll():
                if settled():
                    qApp.quit()
            poller = QTimer()
            QObject.connect(poller, "2timeout()", poll)
            poller.start(10)
            QTimer.singleShot(30000, qApp.quit)
            top.show()
            app.exec_loop()
            """)
        gone = """
                gone = []
                def went():
                    gone.append(True)
                QObject.connect(%s, "2destroyed()", went)
                def settled():
                    return bool(gone) and not Painted.looping"""
        cases = [(name, program + textwrap.dedent(inside) + run + textwrap.dedent(after), 0, text)
                 for name, inside, after, text in [
            ("the window resized", """
                grown = 0
                def grow():
                    global grown
                    grown += 1
                    top.resize(200 + grown, 150 + grown)
                grower = QTimer()
                QObject.connect(grower, "2timeout()", grow)
                def inside():
                    grower.start(1)
                # With a window manager the window's size comes back
                # from it late, older sizes first: the size is settled
                # once the X server has the last one and the window has
                # kept it for ten polls in a row.
                import subprocess
                steady = 0
                def server_width():
                    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(int(top.winId()))],
                                           capture_output=True, text=True, timeout=10).stdout
                    return [int(l[6:]) for l in shell.split() if l.startswith("WIDTH=")]
                def settled():
                    global steady
                    if Painted.paints > 1 and grown > 10:
                        grower.stop()
                        same = top.width() == 200 + grown and server_width() == [200 + grown]
                        steady = steady + 1 if same else 0
                    return steady >= 10""", """
                print("painted again", Painted.paints > 1, grown > 10, top.width() == 200 + grown)""",
             "painted again True True True"),
            ("a widget of it closed with deletion", gone % "buttons[-1]" + """
                def inside():
                    buttons[-1].close(True)""", """
                expect(buttons[-1].show)""", "raised RuntimeError"),
            ("the window closed with deletion", gone % "top" + """
                def inside():
                    top.close(True)""", """
                expect(painted.show)""", "raised RuntimeError"),
            ("the window's last reference dropped", gone % "top" + """
                def inside():
                    global top
                    top = None""", """
                expect(painted.show)""", "raised RuntimeError"),
            ("the window destroyed", """
                def settled():
                    return inside_ran and not Painted.looping
                def inside():
                    top.destroy()""", """
                top.show()
                app.processEvents()
                print("shown again", top.isVisible())""", "shown again True"),
        ]]
        self.check_with_and_without_window_manager(cases)

    def test_paint_events_the_application_sends(self):
        # A paint event sent or posted by the application paints the widget
        # at once, as Qt 3 did, through the pass Qt 6 paints in: every widget
        # class inside a shown main window takes it, and a subclass's
        # paintEvent runs with an active painter. A hidden widget shows
        # nothing and paints nothing.
        self.check([("every widget class", textwrap.dedent("""
            import qt
            from userinput import run_events
            app = QApplication([])
            main = QMainWindow()
            box = QVBox(main)
            main.setCentralWidget(box)
            painted = []
            class Edit(QLineEdit):
                def paintEvent(self, e):
                    p = QPainter()
                    painted.append(p.begin(self))
                    p.end()
                    QLineEdit.paintEvent(self, e)
            edit = Edit(box)
            made = [edit]
            for name in sorted(dir(qt)):
                cls = getattr(qt, name)
                if not isinstance(cls, type) or not issubclass(cls, QWidget) or cls is QDesktopWidget:
                    continue
                try:
                    made.append(cls(box))
                except Exception:
                    pass
            main.show()
            run_events(0.3)
            del painted[:]
            for w in made:
                QApplication.sendEvent(w, QPaintEvent(QRect(0, 0, 30, 30)))
                postThreadEvent(w, QPaintEvent(QRect(0, 0, 30, 30)))
            app.processEvents()
            print("painted", len(made) > 30, painted)
            del painted[:]
            edit.hide()
            QApplication.sendEvent(edit, QPaintEvent(QRect(0, 0, 30, 30)))
            print("hidden", painted)"""), 0, "painted True [True, True]\nhidden []")])

    def test_windows_closed_while_they_are_painted(self):
        # A window of a parent widget closes from a filter of its own paint:
        # through close(), close(True), a refusing closeEvent or the
        # application's closeAllWindows. Qt 3 asked it and hid it; its
        # painting pass ends on a window that is still whole.
        program = textwrap.dedent("""
            from userinput import run_events
            app = QApplication([])
            holder = QWidget()  # the windows' parent, as a dialog's is
            asked, armed = [], []
            class View(QListView):
                def eventFilter(self, o, e):
                    if e.type() == QEvent.Paint and armed:
                        armed.clear()
                        if HOW == "all windows":
                            qApp.closeAllWindows()
                        else:
                            self.close(HOW == "close with deletion")
                    return QListView.eventFilter(self, o, e)
                def closeEvent(self, e):
                    asked.append(self)
                    e.accept() if HOW != "refused" else e.ignore()
            views = []
            for i in range(8):
                v = View(holder, "v%d" % i, Qt.WType_TopLevel)
                v.addColumn("c")
                QListViewItem(v, "item")
                v.setGeometry(40 * i, 0, 200, 100)
                armed.append(True)
                v.show()
                run_events(0.2)
                views.append(v)
            def state(v):
                try:
                    return "shown" if v.isVisible() else "hidden"
                except RuntimeError:
                    return "gone"
            print("asked", len(asked), "then", sorted(set(state(v) for v in views)))
            """)
        cases = [(how, f"HOW = {how!r}\n" + program, 0, f"asked 8 then {after}")
                 for how, after in [
            ("close", "['hidden']"),
            ("close with deletion", "['gone']"),
            ("refused", "['shown']"),
            ("all windows", "['hidden']"),
        ]]
        self.check_with_and_without_window_manager(cases)
