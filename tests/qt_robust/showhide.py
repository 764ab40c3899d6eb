"""ShowAndHide cases of the robustness suite (see robust.py)."""
import textwrap

from robust import Case, RAISES


class ShowAndHide(Case):
    """Windows and pop-ups whose own show and hide handlers undo what Qt does."""

    def test_windows_shown_again_by_their_hide_while_qt_takes_them_down(self):
        # A window of a parent widget whose hide handler shows it again, as
        # Qt hides it on the way to taking its window system window down:
        # closed, destroyed, or a pop-up Qt closes as another window shows.
        # Shown again meanwhile, it was left claiming to be shown with no
        # window on the screen, and painting its buttons through the parent's
        # window crashed. It ends as the screen shows it.
        program = textwrap.dedent("""
            import subprocess
            from userinput import run_events
            app = QApplication([])
            owner = QMainWindow()
            owner.setCaption("owner")
            owner.show()
            class Box(QVBox):
                shows = []
                def hideEvent(self, e):
                    if len(Box.shows) < 3:
                        Box.shows.append(1)
                        self.show()
            box = Box(owner, "box", Qt.WType_TopLevel | (Qt.WType_Popup if HOW == "pop-up" else 0))
            box.setCaption("box")
            buttons = [QPushButton("b%d" % i, box) for i in range(3)]
            box.setGeometry(100, 100, 200, 120)
            box.show()
            run_events(0.3)
            if HOW == "pop-up":
                other = QWidget()
                other.setCaption("other")
                other.show()
            elif HOW == "destroy":
                box.destroy()
            else:
                box.close()
            run_events(0.3)
            for i in range(5):
                for b in buttons:
                    b.setText("x%d" % i)
                run_events(0.05)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^box$"],
                                   capture_output=True, text=True).stdout.split()
            print("shown", box.isVisible(), "on screen", len(found) == 1)
            """)
        cases = [(how, f"HOW = {how!r}\n" + program, 0, f"shown {after} on screen {after}")
                 for how, after in [("close", True), ("destroy", True), ("pop-up", False)]]
        self.check_with_and_without_window_manager(cases)

    def test_widgets_hidden_by_their_size_hint_while_they_show(self):
        # A size hint handler that hides its widget while the widget shows
        # (Qt sizes a widget it shows): the widget was left shown and marked
        # hidden at once, which no hide left again. A hide, or a click outside
        # a pop-up dialog, left it on the screen, and Qt's closing of the
        # pop-ups above another one never returned.
        program = textwrap.dedent("""
            import subprocess
            from userinput import run_events, xdotool
            app = QApplication([])
            owner = QMainWindow()
            owner.setCaption("owner")
            central = QWidget(owner)
            owner.setCentralWidget(central)
            QLineEdit(central).setGeometry(10, 10, 200, 30)
            owner.setGeometry(0, 0, 600, 400)
            owner.show()
            run_events(0.3)
            Base = QDialog if "dialog" in HOW else QVBox
            class Box(Base):
                armed = True
                def sizeHint(self):
                    if Box.armed:
                        Box.armed = False
                        self.hide()
                    return Base.sizeHint(self)
            popup = Qt.WType_TopLevel | Qt.WType_Popup
            under = QVBox(owner, "under", popup)
            QLabel("under", under)
            under.setGeometry(400, 300, 100, 50)
            if HOW.endswith("over another"):
                under.show()
            flags = popup if HOW.startswith("pop-up") else Qt.WType_TopLevel
            if HOW == "child":
                box = Box(central, "box")
            elif Base is QDialog:
                box = Box(owner, "box", False, flags)
            else:
                box = Box(owner, "box", flags)
            box.setCaption("box")
            for i in range(2):
                QPushButton("b%d" % i, box)
            box.move(150, 150)
            box.show()
            run_events(0.3)
            print("shown", box.isVisible())
            if HOW.endswith("clicked outside"):
                xdotool("mousemove", 500, 60, "click", 1)
            elif HOW.endswith("over another"):
                QApplication.sendEvent(under, QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1),
                                                          Qt.LeftButton, Qt.NoButton))
            else:
                box.hide()
            run_events(0.3)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^box$"],
                                   capture_output=True, text=True).stdout.split()
            print("then shown", box.isVisible(), "on screen", len(found) > 0)
            """)
        hows = ["window", "child", "pop-up", "pop-up clicked outside", "pop-up dialog clicked outside",
                "pop-up dialog over another"]
        cases = [(how, f"HOW = {how!r}\n" + program, 0, "shown True\nthen shown False on screen False")
                 for how in hows]
        self.check_with_and_without_window_manager(cases)

    def test_popup_closed_by_its_own_handlers_as_it_shows(self):
        # An empty pop-up (a box, a menu) that its resize, move or show
        # handler closes while Qt shows it: Qt took its window system window
        # down and went on showing it, which left it open without one (or
        # closed and still on Qt's list of open pop-ups), and Qt's closing of
        # the open pop-ups as a window or a modal dialog showed never ended.
        # The other window shows, and the pop-up is closed by then.
        program = textwrap.dedent("""
            import subprocess
            from userinput import run_events
            kind, handlers, then = HOW.split(" / ")
            app = QApplication([])
            owner = QMainWindow()
            owner.setCaption("owner")
            owner.show()
            run_events(0.2)
            Base = QPopupMenu if kind == "menu" else QVBox
            closes = []
            class Popup(Base):
                pass
            def handler(name):
                def f(self, e):
                    closes.append(name)
                    self.close()
                    getattr(Base, name)(self, e)
                return f
            for name in handlers.split():
                setattr(Popup, name, handler(name))
            if kind == "menu":
                popup = Popup(owner)
                popup.popup(QPoint(30, 30))
            else:
                popup = Popup(owner, "popup", Qt.WType_TopLevel | Qt.WType_Popup)
                popup.move(30, 30)
                popup.show()
            run_events(0.2)
            def seen():
                return len(subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^other$"],
                                          capture_output=True, text=True).stdout.split()) > 0
            if then == "dialog":
                other = QDialog(owner, "other", True)
                other.setCaption("other")
                found = []
                QTimer.singleShot(400, lambda: (found.append(seen()), other.accept()))
                print("result", other.exec_loop(), "seen", found)
            else:
                other = QWidget()
                other.setCaption("other")
                other.show()
                run_events(0.4)
                print("shown", other.isVisible(), "seen", [seen()])
            print("closed by", sorted(set(closes)), "open", popup.isVisible())
            """)
        cases = []
        for kind, handlers, then in [("box", "resizeEvent", "window"), ("box", "moveEvent", "dialog"),
                                     ("box", "showEvent", "window"), ("menu", "resizeEvent", "dialog"),
                                     ("menu", "showEvent", "dialog"), ("box", "resizeEvent showEvent", "window")]:
            how = f"{kind} / {handlers} / {then}"
            shown = "result 1 seen [True]" if then == "dialog" else "shown True seen [True]"
            cases.append((how, f"HOW = {how!r}\n" + program, 0, f"{shown}\nclosed by {sorted(handlers.split())!r} open False"))
        self.check_with_and_without_window_manager(cases)

    def test_popup_deleted_while_its_show_or_polish_runs_another_popup(self):
        # Qt calls a pop-up menu's show() from inside its popup, and goes on
        # with the menu after it; a show() that ran another menu's loop, in
        # which the menu or its window was deleted, left Qt's popup on a
        # deleted menu. Qt also polishes a menu as it pops up, then each of
        # its sub-menus in turn from a list of them it took first; a
        # sub-menu's polish() that ran another menu's loop, in which a later
        # sub-menu was deleted, left Qt polishing a deleted menu. The
        # deletion waits until the popup is done; the menu's loop ends when
        # the menu closes.
        program = RAISES + textwrap.dedent("""
            from userinput import run_events
            app = QApplication([])
            top = QMainWindow()
            top.resize(300, 200)
            top.show()
            run_events(0.2)
            other = QPopupMenu(top)
            other.insertItem("other")
            def nest():
                QTimer.singleShot(0, lambda: GO)
                QTimer.singleShot(150, other.hide)
                other.exec_loop(QPoint(40, 40))
            class Nesting(QPopupMenu):
                def show(self):
                    if HANDLER == "show":
                        nest()
                    QPopupMenu.show(self)
                def polish(self):
                    QPopupMenu.polish(self)
                    if HANDLER == "polish":
                        nest()
            menu = (Nesting if WHERE == "menu" else QPopupMenu)(top)
            first = (Nesting if WHERE == "sub-menu" else QPopupMenu)(menu)
            second = QPopupMenu(menu)
            for name, sub in (("first", first), ("second", second)):
                sub.insertItem(name)
                menu.insertItem(name, sub)
            top.menuBar().insertItem("&File", menu)
            QTimer.singleShot(3000, menu.hide)
            print("chosen", menu.exec_loop(QPoint(20, 20)))
            run_events(0.2)
            expect(DELETED.isVisible)
            """)
        self.check_with_and_without_window_manager([
            (f"{handler} of the {where}: {go}", program.replace("HANDLER", repr(handler)).replace(
                "WHERE", repr(where)).replace("GO", go).replace("DELETED", gone), 0, "chosen -1\nraised RuntimeError")
            for handler, where, go, gone in [
                ("show", "menu", "menu.close(True)", "menu"),
                ("show", "menu", "top.close(True)", "menu"),
                ("show", "menu", 'QTimer.singleShot(0, menu, "1deleteLater()")', "menu"),
                ("polish", "sub-menu", "second.close(True)", "second"),
                ("polish", "sub-menu", 'QTimer.singleShot(0, second, "1deleteLater()")', "second"),
                ("polish", "sub-menu", "menu.close(True)", "menu"),
                ("polish", "sub-menu", "top.close(True)", "top"),
                ("polish", "menu", "first.close(True)", "first"),
            ]])

    def test_popup_run_again_from_inside_its_own_loop(self):
        # A menu's exec_loop run again from a timer inside its own loop:
        # closing the menu ends both loops, each returning -1 (the outer one
        # went on waiting for a close that had come already).
        program = textwrap.dedent("""
            import os
            from userinput import run_events
            app = QApplication([])
            top = QMainWindow()
            top.resize(300, 200)
            menu = QPopupMenu(top)
            menu.insertItem("item")
            top.menuBar().insertItem("&File", menu)
            top.show()
            run_events(0.2)
            inner = []
            QTimer.singleShot(100, lambda: inner.append(menu.exec_loop(QPoint(30, 30))))
            QTimer.singleShot(300, lambda: END)
            QTimer.singleShot(8000, lambda: os._exit(3))
            print("chosen", menu.exec_loop(QPoint(20, 20)), inner)
            run_events(0.2)
            print("window", top.isVisible())
            """)
        self.check_with_and_without_window_manager([
            (end, program.replace("END", end), 0, "chosen -1 [-1]\nwindow True")
            for end in ("menu.hide()", "menu.close(True)", 'QTimer.singleShot(0, menu, "1deleteLater()")')])

    def test_modal_loop_ended_by_a_dialog_whose_hide_does_not_hide(self):
        # done(), accept() and reject() leave the dialog's modal loop even
        # when an override of hide() keeps the dialog up.
        self.check([(name, textwrap.dedent("""
                app = QApplication([])
                late = []
                class Dialog(QDialog):
                    def hide(self):
                        pass
                d = Dialog(None)
                QTimer.singleShot(200, lambda: """ + end + """)
                QTimer.singleShot(8000, lambda: (late.append(True), app.exit_loop()))
                print("result", d.exec_loop(), "late" if late else "in time")
                QDialog.hide(d)"""), 0, text) for name, end, text in [
            ("done", "d.done(7)", "result 7 in time"),
            ("accept", "d.accept()", "result 1 in time"),
            ("reject", "d.reject()", "result 0 in time"),
        ]])

    def test_popup_whose_hide_does_not_hide_under_a_click(self):
        # A press on a pop-up closes the pop-ups open above it; one whose
        # hide() override keeps it shown goes all the same, where Qt asked
        # it again and again.
        self.check([(f"{cls} whose hide {how}", textwrap.dedent(f"""
                app = QApplication([])
                class Stays({cls}):
                    def hide(self):
                        {body}
                class Below(QFrame):
                    pass
                below = Below(None, "below", Qt.WType_Popup)
                below.resize(60, 60)
                below.show()
                above = Stays({args})
                above.resize(30, 30)
                above.show()
                app.processEvents()
                print("open", above.isVisible())
                below.mousePressEvent(QMouseEvent(QEvent.MouseButtonPress, QPoint(5, 5), Qt.LeftButton, 0))
                print("after", above.isVisible(), below.isVisible())"""), 0, "open True\nafter False True")
            for cls, args in (("QWizard", 'None, "w", False, Qt.WType_Popup'),
                              ("QDialog", 'None, "d", False, Qt.WType_Popup'),
                              ("QWidget", 'None, "p", Qt.WType_Popup'))
            for how, body in (("raises", "raise ValueError('stays')"), ("does nothing", "pass"))])
