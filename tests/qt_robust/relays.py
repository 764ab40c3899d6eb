"""Relays cases of the robustness suite (see robust.py)."""
import textwrap

from robust import Case, RAISES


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
        # the round now ends, and the slot still sees its real sender.
        self.check([(name, textwrap.dedent(body), 0, text) for name, body, text in [
            ("toggled() into toggle()", """
                app = QApplication([])
                c = QCheckBox("c", None)
                print(QObject.connect(c, "2toggled(bool)", c, "1toggle()"))
                c.setState(QButton.On)
                print("survived")""", "True\nsurvived"),
            ("a wizard's selected() into its show()", """
                app = QApplication([])
                wz = QWizard()
                wz.addPage(QLabel("p", wz), "first")
                QObject.connect(wz, "2selected(const QString&)", wz, "1show()")
                wz.show()
                print("shown", wz.isVisible())""", "shown True"),
            ("valueChanged() into stepUp() up to the 32-bit maximum", """
                app = QApplication([])
                sb = QSpinBox(None)
                sb.setMaxValue(2**31 - 1)
                QObject.connect(sb, "2valueChanged(int)", sb, "1stepUp()")
                sb.setValue(5)
                print("grown", sb.value() > 6)
                QObject.disconnect(sb, "2valueChanged(int)", sb, "1stepUp()")
                sb.setValue(7)
                print("value", sb.value())""", "grown True\nvalue 7"),
            ("round a relay and a slot", """
                app = QApplication([])
                b = QPushButton("b", None)
                b.setToggleButton(True)
                QObject.connect(b, "2toggled(bool)", b, "2pressed()")
                QObject.connect(b, "2pressed()", b, "1toggle()")
                b.toggle()
                print("survived")""", "survived"),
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
