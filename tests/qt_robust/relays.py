"""Relays cases of the robustness suite (see robust.py)."""
import textwrap

from robust import Case, RAISES

NEVER_SETTLE = """
app = QApplication([])
def attempt(call):
    try:
        call()
    except RecursionError as e:
        print("RecursionError:", e)
    else:
        print("settled")
def toggler(name):
    b = QPushButton(name, None)
    b.setToggleButton(True)
    return b
"""


class Relays(Case):
    """Signals relayed back into themselves, in rounds or from native slots."""

    def test_signals_relayed_in_rounds(self):
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("a signal relayed to itself", """
                app = QApplication([])
                b = QPushButton("b", None)
                expect(lambda: QObject.connect(b, "2clicked()", b, "2clicked()"))
                b.emit("2clicked()", ())
                print("emitted")""", "raised ValueError\nemitted"),
            ("two objects relaying to each other", """
                app = QApplication([])
                a, b = QPushButton("a", None), QPushButton("b", None)
                seen = []
                def heard():
                    seen.append("b")
                QObject.connect(b, "2clicked()", heard)
                print(QObject.connect(a, "2clicked()", b, "2clicked()"))
                expect(lambda: QObject.connect(b, "2clicked()", a, "2clicked()"))
                a.emit("2clicked()", ())
                QObject.disconnect(a, "2clicked()", b, "2clicked()")
                print(QObject.connect(b, "2clicked()", a, "2clicked()"), seen)""",
             "True\nraised ValueError\nTrue ['b']"),
            ("destroyed() relayed to itself and round two objects", """
                app = QApplication([])
                w, a, c = QWidget(), QObject(), QObject()
                QObject.connect(w, "2destroyed()", w, "2destroyed()")
                QObject.connect(a, "2destroyed()", c, "2destroyed()")
                QObject.connect(c, "2destroyed()", a, "2destroyed()")
                del w, a
                print("deleted")""", "deleted"),
            ("a web of destroyed() relays", """
                app = QApplication([])
                objs = [QObject() for _ in range(12)]
                for a in objs:
                    for b in objs:
                        if a is not b:
                            QObject.connect(a, "2destroyed()", b, "2destroyed()")
                del a, b
                objs.pop()
                objs.clear()
                print("deleted")""", "deleted"),
            ("destroyed() into the object's own slot", """
                app = QApplication([])
                w = QWidget()
                w.show()
                print(QObject.connect(w, "2destroyed()", w, "1raise()"))
                del w
                print("deleted")""", "True\ndeleted"),
            ("a child's destroyed() into the slots of its parent going", """
                app = QApplication([])
                top = QLabel("text", None)
                box = QListBox(top)
                child = QWidget(box)
                QObject.connect(child, "2destroyed()", top, "1clear()")
                QObject.connect(child, "2destroyed()", box, "1clear()")
                QObject.connect(child, "2destroyed(QObject*)", box, "2destroyed(QObject*)")
                del top
                print("deleted")""", "deleted"),
            ("destroyed() into the slot of an object that stays", """
                app = QApplication([])
                label = QLabel("text", None)
                other = QWidget()
                print(QObject.connect(other, "2destroyed()", label, "1clear()"))
                del other
                print("text", repr(str(label.text())))""", "True\ntext ''"),
            ("destroyed() connection undone", """
                app = QApplication([])
                label = QLabel("text", None)
                other = QWidget()
                QObject.connect(other, "2destroyed()", label, "1clear()")
                print(QObject.disconnect(other, "2destroyed()", label, "1clear()"))
                del other
                print("text", repr(str(label.text())))""", "True\ntext 'text'"),
        ]])

    def test_native_slots_that_emit_their_signal_again(self):
        # A Qt slot that emits the signal connected to it again recursed
        # natively, with no Python frame between, until the stack overflowed;
        # the nest of relays now ends in RecursionError, and the slot still
        # sees its real sender.
        self.check([(name, RAISES + textwrap.dedent(body), 0, text) for name, body, text in [
            ("toggled() into toggle()", """
                app = QApplication([])
                c = QCheckBox("c", None)
                print(QObject.connect(c, "2toggled(bool)", c, "1toggle()"))
                expect(lambda: c.setState(QButton.On))
                print("survived")""", "True\nraised RecursionError\nsurvived"),
            ("a wizard's selected() into its show()", """
                app = QApplication([])
                wz = QWizard()
                wz.addPage(QLabel("p", wz), "first")
                QObject.connect(wz, "2selected(const QString&)", wz, "1show()")
                expect(wz.show)
                print("shown", wz.isVisible())""", "raised RecursionError\nshown True"),
            ("valueChanged() into stepUp() up to the 32-bit maximum", """
                app = QApplication([])
                sb = QSpinBox(None)
                sb.setMaxValue(2**31 - 1)
                QObject.connect(sb, "2valueChanged(int)", sb, "1stepUp()")
                expect(lambda: sb.setValue(5))
                print("grown", sb.value() > 6)
                QObject.disconnect(sb, "2valueChanged(int)", sb, "1stepUp()")
                sb.setValue(7)
                print("value", sb.value())""", "raised RecursionError\ngrown True\nvalue 7"),
            ("round a relay and a slot", """
                app = QApplication([])
                b = QPushButton("b", None)
                b.setToggleButton(True)
                QObject.connect(b, "2toggled(bool)", b, "2pressed()")
                QObject.connect(b, "2pressed()", b, "1toggle()")
                expect(b.toggle)
                print("survived")""", "raised RecursionError\nsurvived"),
            ("the slot's sender", """
                app = QApplication([])
                group = QButtonGroup(None)
                b = QPushButton("b", group)
                group.insert(b, 7)
                seen = []
                def heard(i):
                    seen.append(i)
                QObject.connect(group, "2clicked(int)", heard)
                QObject.connect(b, "2pressed()", group, "1buttonClicked()")
                b.emit("2pressed()", ())
                print("ids", seen)""", "ids [7]"),
        ]])

    def test_relays_that_never_settle(self):
        # Relays whose slots emit their signal again, round one object or
        # two, or fan out through duplicate connections, nested natively
        # until the stack overflowed (or for longer than any program runs).
        # Past a bound the nest unwinds: the Python call that started it
        # raises RecursionError naming the relay, an event's delivery prints
        # it, and the objects work as before once the loop is undone.
        overflow = "RecursionError: maximum recursion depth exceeded relaying "
        prelude = NEVER_SETTLE + f"overflow = {overflow!r}\n"
        self.check_with_and_without_window_manager([(name, prelude + textwrap.dedent(body), 0, text)
                                                    for name, body, text in [
            ("toggled() into toggle() of the same button, twice", """
                b = toggler("b")
                for _ in range(2):
                    QObject.connect(b, "2toggled(bool)", b, "1toggle()")
                attempt(b.toggle)
                print(QObject.disconnect(b, "2toggled(bool)", b, "1toggle()"))
                on = b.isOn()
                b.toggle()
                print("toggles once", b.isOn() != on)""",
             overflow + "toggled(bool) to QPushButton.toggle()\nTrue\ntoggles once True"),
            ("two buttons toggling each other", """
                a, b = toggler("a"), toggler("b")
                QObject.connect(a, "2toggled(bool)", b, "1toggle()")
                QObject.connect(b, "2toggled(bool)", a, "1toggle()")
                attempt(a.toggle)
                QObject.disconnect(b, "2toggled(bool)", a, "1toggle()")
                was = a.isOn(), b.isOn()
                a.toggle()
                print("each once", (a.isOn(), b.isOn()) == (not was[0], not was[1]))""",
             overflow + "toggled(bool) to QPushButton.toggle()\neach once True"),
            ("an action's toggled() into its toggle()", """
                act = QAction(None)
                act.setToggleAction(True)
                QObject.connect(act, "2toggled(bool)", act, "1toggle()")
                attempt(act.toggle)
                QObject.disconnect(act, "2toggled(bool)", act, "1toggle()")
                on = act.isOn()
                act.toggle()
                print("toggles once", act.isOn() != on)""",
             overflow + "toggled(bool) to QAction.toggle()\ntoggles once True"),
            ("stateChanged() into toggle()", """
                c = QCheckBox("c", None)
                QObject.connect(c, "2stateChanged(int)", c, "1toggle()")
                attempt(c.toggle)""", overflow + "stateChanged(int) to QCheckBox.toggle()"),
            ("pressed() into animateClick() through toggle()", """
                from userinput import run_events
                b = toggler("b")
                QObject.connect(b, "2pressed()", b, "1toggle()")
                QObject.connect(b, "2toggled(bool)", b, "1animateClick()")
                try:
                    b.animateClick()
                except RecursionError as e:
                    print("names the relay", str(e).startswith(overflow[len("RecursionError: "):]))
                QObject.disconnect(b, "2pressed()", b, "1toggle()")
                QObject.disconnect(b, "2toggled(bool)", b, "1animateClick()")
                run_events(0.4)
                on = b.isOn()
                b.toggle()
                print("toggles once", b.isOn() != on)""",
             "names the relay True\ntoggles once True"),
            ("valueChanged() into stepUp() and setValue() fighting over the value", """
                sb, other = QSpinBox(None), QSpinBox(None)
                for box in (sb, other):
                    box.setMaxValue(2**31 - 1)
                QObject.connect(sb, "2valueChanged(int)", sb, "1stepUp()")
                QObject.connect(sb, "2valueChanged(int)", other, "1setValue(int)")
                QObject.connect(other, "2valueChanged(int)", sb, "1setValue(int)")
                attempt(lambda: sb.setValue(5))
                print("bounded", 5 < sb.value() < 1005)""",
             overflow + "valueChanged(int) to QSpinBox."),
            ("setOn(True) into setOn(True) settles", """
                b = toggler("b")
                QObject.connect(b, "2toggled(bool)", b, "1setOn(bool)")
                attempt(lambda: b.setOn(True))
                print("on", b.isOn())""", "settled\non True"),
            ("a Python slot in the loop", """
                b = toggler("b")
                runs = []
                def again(on):
                    runs.append(on)
                    b.toggle()
                QObject.connect(b, "2toggled(bool)", again)
                attempt(b.toggle)
                print("bounded", 0 < len(runs) <= 1000)""",
             overflow + "toggled(bool) to again()\nbounded True"),
            ("Python's own limit reached first in the slot", """
                b = toggler("b")
                def deeper(n):
                    return deeper(n - 1) if n else b.toggle()
                def again(on):
                    deeper(8)
                QObject.connect(b, "2toggled(bool)", again)
                sys.setrecursionlimit(400)
                try:
                    b.toggle()
                except RecursionError as e:
                    print("RecursionError:", e, "after", type(e.__context__).__name__)""",
             overflow + "toggled(bool) to again() after RecursionError"),
            ("a real click", """
                from userinput import click
                b = toggler("b")
                QObject.connect(b, "2toggled(bool)", b, "1toggle()")
                b.show()
                import io
                sys.stderr = printed = io.StringIO()
                click(b)
                sys.stderr = sys.__stderr__
                print("printed", overflow in printed.getvalue())
                QObject.disconnect(b, "2toggled(bool)", b, "1toggle()")
                on = b.isOn()
                click(b)
                print("click toggles once", b.isOn() != on)""", "printed True\nclick toggles once True"),
        ]])
