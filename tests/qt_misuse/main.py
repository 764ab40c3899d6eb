"""Objects held in odd states that once crashed or hung the process: each
case is a small application run by the built qthost, which must end with
the output the case names, never a signal, a Qt abort, a hang or a
sanitizer report."""
import subprocess
import textwrap
import unittest

import qthost_test
from qthost_test import SANITIZER_MARKS

PRELUDE = """\
import sys, time
from qt import *
""" + qthost_test.EXPECT + """
def pump(app, rounds=20):
    for _ in range(rounds):
        app.processEvents()
        time.sleep(0.005)
"""


class Case(unittest.TestCase):
    def check(self, cases):
        """cases: (name, script, text expected in its output); each ends with status 0."""
        for name, body, text in cases:
            with self.subTest(name):
                source = PRELUDE + textwrap.dedent(body) + "\ndef main(argv):\n    pass\n"
                app_dir = qthost_test.make_app({"main.py": source})
                try:
                    p = qthost_test.run_qthost(app_dir, timeout=60)
                except subprocess.TimeoutExpired:
                    self.fail(f"{name}: hung")
                out = p.stdout + p.stderr
                for mark in SANITIZER_MARKS:
                    self.assertNotIn(mark, out, f"{name}:\n{out[-3000:]}")
                self.assertEqual(p.returncode, 0, f"{name}:\n{out[-3000:]}")
                self.assertIn(text, p.stdout, f"{name}:\n{out[-3000:]}")


class WithoutTheApplication(Case):
    """What Qt refuses to do without the application object is a RuntimeError."""

    def test_static_functions_of_widget_classes(self):
        calls = ["QColorDialog.getColor()", "QFontDialog.getFont()", "QFileDialog.getExistingDirectory()",
                 "QFileDialog.getOpenFileName()", "QFileDialog.getSaveFileName()",
                 "QFileDialog.getOpenFileNames()", "QMessageBox.standardIcon(QMessageBox.Warning)"]
        self.check([(f"{call} before the application", f"expect(lambda: {call})", "raised RuntimeError")
                    for call in calls] + [
            ("dialog after the application", """
                app = QApplication([])
                del app
                expect(lambda: QColorDialog.getColor())
                expect(lambda: QMessageBox.standardIcon(QMessageBox.Warning))""",
             "raised RuntimeError\nraised RuntimeError"),
        ])

    def test_list_view_items_measured_without_a_view(self):
        self.check([
            ("item before the application", """
                root = QListViewItem(None)
                child = QCheckListItem(root, "check")
                expect(root.setup)
                expect(child.setup)
                root.setText(0, "text")
                print("text", root.text(0))""", "raised RuntimeError\nraised RuntimeError\ntext text"),
            ("item after the application", """
                app = QApplication([])
                root = QListViewItem(None)
                child = QCheckListItem(root, "check")
                root.setup()
                del app
                expect(root.setup)
                expect(child.setup)""", "raised RuntimeError\nraised RuntimeError"),
        ])

    def test_values_that_need_it_used_after_it(self):
        # Calls without arguments and with small integers, which take the
        # short way while the application is there.
        self.check([
            ("values after the application", """
                app = QApplication([])
                pm = QPixmap(16, 16)
                m = QFontMetrics(QFont("Sans"))
                p = QPainter()
                p.drawLine(0, 0, 1, 1)
                print("with it", pm.width(), m.height() > 0)
                del app
                expect(pm.width)
                expect(m.height)
                expect(lambda: p.drawLine(0, 0, 1, 1))""",
             "with it 16 True\nraised RuntimeError\nraised RuntimeError\nraised RuntimeError"),
        ])


class DesktopFlag(Case):
    """Qt 3's desktop widget type makes an ordinary window, shown and deleted
    as any other, alone or among other flags."""

    def test_desktop_type_among_widget_flags(self):
        self.check([
            ("widget left at exit", """
                app = QApplication([])
                w = QWidget(None, "d", Qt.WType_Desktop)
                w.show()
                pump(app)
                print("window", w.isTopLevel(), w.isVisible())""", "window True True"),
            ("widget deleted while shown", """
                app = QApplication([])
                w = QWidget(None, "d", Qt.WType_TopLevel | Qt.WType_Desktop | Qt.WStyle_Customize)
                w.show()
                pump(app)
                del w
                pump(app)
                print("deleted")""", "deleted"),
            ("tab widget of a combined value", """
                app = QApplication([])
                top = QWidget()
                t = QTabWidget(top, "t", Qt.WType_Desktop | Qt.WDestructiveClose)
                t.addTab(QLabel("a", t), "a")
                t.addTab(QLabel("b", t), "b")
                top.show()
                t.show()
                pump(app)
                t.showPage(t.page(1))
                pump(app)
                print("page", t.currentPageIndex())""", "page 1"),
            ("dialog type with it", """
                app = QApplication([])
                t = QTabWidget(None, "t", Qt.WType_Desktop | Qt.WType_Dialog)
                t.addTab(QLabel("a", t), "a")
                t.show()
                pump(app)
                print("window", t.isTopLevel(), t.isVisible())""", "window True True"),
        ])


class Limits(Case):
    """Sizes and cell counts at the 32-bit limits, alone and combined."""

    def test_group_box_inside_margin(self):
        # Laid out, not shown: a window as wide as the widest margin is a
        # backing store of gigabytes.
        self.check([(f"margin {margin}", f"""
                app = QApplication([])
                g = QGroupBox(2, Qt.Horizontal, "title")
                QLabel("a", g)
                QLabel("b", g)
                g.setInsideMargin({margin})
                g.adjustSize()
                hint = g.minimumSizeHint()
                print("hint", 0 <= hint.width() <= 70000, 0 <= hint.height() <= 70000, g.height() >= 0)""",
                     "hint True True True")
            for margin in ("2**31 - 1", "-2**31")])

    def test_grid_of_too_many_cells(self):
        def grid(body):
            return "app = QApplication([])\nw = QWidget()\ng = QGridLayout(w)\n" + textwrap.dedent(body)
        self.check([
            ("row then column", grid("""
                g.addWidget(QLabel("a", w), 40000, 0)
                expect(lambda: g.addWidget(QLabel("b", w), 0, 50000))
                w.show()
                pump(app)
                print("cells", g.numRows(), g.numCols())"""), "raised ValueError\ncells 40001 1"),
            ("made that large", """
                app = QApplication([])
                w = QWidget()
                expect(lambda: QGridLayout(w, 60000, 60000))
                expect(lambda: QGridLayout(60000, 60000))""", "raised ValueError\nraised ValueError"),
            ("expanded", grid("""
                expect(lambda: g.expand(60000, 60000))
                g.addWidget(QLabel("a", w), 0, 0)
                w.show()
                pump(app)
                print("shown")"""), "raised ValueError\nshown"),
            ("stretch and spacing of far cells", grid("""
                g.setRowStretch(60000, 1)
                expect(lambda: g.setColStretch(60000, 1))
                expect(lambda: g.addColSpacing(60000, 1))
                g.addRowSpacing(60000, 1)
                w.show()
                pump(app)
                print("cells", g.numRows(), g.numCols())"""), "raised ValueError\nraised ValueError\ncells 60001 1"),
            ("multi-cell spans", grid("""
                expect(lambda: g.addMultiCellWidget(QLabel("a", w), 0, 60000, 0, 60000))
                expect(lambda: g.addMultiCell(QSpacerItem(1, 1), 60000, 0, 60000, 0))
                expect(lambda: g.addMultiCellLayout(QVBoxLayout(), 0, 3000, 0, 3000))
                w.show()
                pump(app)
                print("shown")"""), "raised ValueError\nraised ValueError\nraised ValueError\nshown"),
        ])


class ParentCycles(Case):
    """A widget never becomes a child of its own descendant, whatever window
    lies between them."""

    def test_pages_holding_their_container(self):
        # The container sits in a dialog, a window of its own, whose parent is the page.
        script = textwrap.dedent("""
            app = QApplication([])
            page = QWidget()
            dialog = {make}
            expect(lambda: {call})
            other = QWidget(dialog)
            {other}
            page.show()
            pump(app)
            print("parent", page.parent() is None, other.parent() is not dialog)""")
        self.check([(name, script.format(make=make, call=call, other=call.replace("page", "other", 1)),
                     "raised ValueError\nparent True True")
            for name, make, call in [
                ("tab dialog insertTab", "QTabDialog(page)", 'dialog.insertTab(page, QTab("p"))'),
                ("tab dialog addTab", "QTabDialog(page)", 'dialog.addTab(page, "p")'),
                ("tab widget addTab", "QDialog(page)\ntabs = QTabWidget(dialog)", 'tabs.addTab(page, "p")'),
                ("tab widget insertTab", "QDialog(page)\ntabs = QTabWidget(dialog)", 'tabs.insertTab(page, "p", 0)'),
            ]])

    def test_stack_holding_its_page(self):
        # The stack answers -1 for a page it cannot take, as for itself.
        self.check([("widget stack", """
            app = QApplication([])
            page = QWidget()
            dialog = QDialog(page)
            stack = QWidgetStack(dialog)
            print("id", stack.addWidget(page), stack.addWidget(stack))
            other = QWidget(dialog)
            print("other", stack.addWidget(other))
            page.show()
            pump(app)
            print("parent", page.parent() is None, other.parent() is not dialog)""", "id -1 -1\nother 0\nparent True True")])

    def test_children_that_hold_the_container(self):
        # Not refused with an error (Qt 3 ignored these), but never a cycle.
        self.check([(name, f"""
                app = QApplication([])
                page = QWidget()
                dialog = QDialog(page)
                main = QMainWindow(dialog)
                {call}
                dialog.show()
                pump(app)
                print("parent", page.parent() is None)""", "parent True")
            for name, call in [("central widget", "main.setCentralWidget(page)"),
                               ("status bar widget", "main.statusBar().addWidget(page)")]])

    def test_free_layouts_holding_the_widget(self):
        # `w` goes into a layout that no widget has yet, which is then
        # added where it would place `w` inside itself.
        self.check([(name, f"""
                app = QApplication([])
                w = QWidget()
                child = QWidget(w)
                dialog = QDialog(w)
                free = QVBoxLayout()
                inner = QHBoxLayout()
                free.addLayout(inner)
                inner.addWidget(w)
                expect(lambda: {call})
                w.show()
                pump(app)
                print("parent", w.parent() is None)""", "raised ValueError\nparent True")
            for name, call in [
                ("its own layout", "QVBoxLayout(w).addLayout(free)"),
                ("a descendant's layout", "QVBoxLayout(child).addLayout(free)"),
                ("a layout of a dialog it holds", "QVBoxLayout(dialog).addLayout(free)"),
                ("as an item", "QVBoxLayout(w).addItem(free)"),
                ("inserted", "QVBoxLayout(w).insertLayout(0, free)"),
                ("into a grid", "QGridLayout(w).addLayout(free, 0, 0)"),
                ("into a layout in its layout", "QHBoxLayout(QVBoxLayout(w)).addLayout(free)"),
            ]])


class Overrides(Case):
    """Python overrides that let go of what Qt is working on, or answer
    differently from one call to the next."""

    def test_take_item_letting_go_of_the_old_parent(self):
        take = textwrap.dedent("""
            app = QApplication([])
            class Holder(QListViewItem):
                def takeItem(self, item):
                    global holder, root
                    holder = root = None
                    {base}
            {tree}
            child = QListViewItem(holder, "child")
            {move}
            pump(app)
            """)
        self.check([(name, take.format(base=base, tree=tree, move=move) + check, text) for name, base, tree, move, check, text in [
            ("view takes it, override keeps it", "pass", "holder = Holder(None)", "view = QListView()\nview.insertItem(child)",
             "expect(lambda: child.text(0))", "raised RuntimeError"),
            ("view takes it, override gives it", "QListViewItem.takeItem(self, item)", "holder = Holder(None)",
             "view = QListView()\nview.insertItem(child)", "print('moved', child.listView() is view, child.text(0))",
             "moved True child"),
            ("item takes it", "QListViewItem.takeItem(self, item)", "holder = Holder(None)",
             "other = QListViewItem(None)\nother.insertItem(child)", "print('moved', child.parent() is other)",
             "moved True"),
            ("tree above the old parent let go", "QListViewItem.takeItem(self, item)",
             "root = QListViewItem(None)\nholder = Holder(root)", "other = QListViewItem(None)\nother.insertItem(child)",
             "print('moved', child.parent() is other)", "moved True"),
        ]])

    def test_item_made_under_a_parent_letting_go_of_its_tree(self):
        self.check([("insertItem override drops the tree", """
            app = QApplication([])
            class Parent(QListViewItem):
                def insertItem(self, item):
                    global root
                    root = None
                    QListViewItem.insertItem(self, item)
            root = QListViewItem(None)
            parent = Parent(root)
            child = QListViewItem(parent, "child")
            pump(app)
            expect(lambda: child.text(0))""", "raised RuntimeError")])

    def test_new_parent_tree_let_go(self):
        self.check([("the tree the item moves into", """
            app = QApplication([])
            class Holder(QListViewItem):
                def takeItem(self, item):
                    global target_root
                    target_root = None
                    QListViewItem.takeItem(self, item)
            old = Holder(None)
            child = QListViewItem(old, "child")
            target_root = QListViewItem(None)
            target = QListViewItem(target_root)
            target.insertItem(child)
            pump(app)
            expect(lambda: child.text(0))""", "raised RuntimeError")])

    def test_widget_item_copied_from_an_inconsistent_override(self):
        item = """
            app = QApplication([])
            top = QWidget()
            button = QPushButton("b", top)
            class Item(QWidgetItem):
                calls = 0
                def widget(self):
                    Item.calls += 1
                    return {answers}[Item.calls % 2]
            copy = QWidgetItem(Item(button))
            box = QVBoxLayout(top)
            box.addItem(copy)
            top.show()
            pump(app)
            print("copy", copy.widget() is button, copy.isEmpty(), copy.sizeHint().width() > 0)
            """
        self.check([(name, item.format(answers=answers), "copy True False True") for name, answers in [
            ("None, then the widget", "(button, None)"),
            ("the widget, then None", "(None, button)"),
            ("another widget", "(QLabel('l', top),) * 2"),
        ]])

    def test_list_box_items_taking_themselves_out(self):
        self.check([
            ("height() while the box lays out", """
                app = QApplication([])
                class Item(QListBoxText):
                    def height(self, box):
                        if box is not None and box.index(self) >= 0:
                            box.removeItem(box.index(self))
                        return 10
                box = QListBox()
                for text in ("a", "b", "c"):
                    QListBoxText(box, text)
                Item(box, "gone")
                box.show()
                pump(app)
                print("items", box.count(), box.text(2))""", "items 3 c"),
            ("text() while the box searches", """
                app = QApplication([])
                class Item(QListBoxText):
                    def text(self):
                        box.clear()
                        return "other"
                box = QListBox()
                Item(box, "a")
                Item(box, "b")
                QListBoxText(box, "c")
                print("found", box.findItem("c"), box.count())""", "found None 0"),
        ])


class MovedWrappers(Case):
    """Python code that moves one object's "sipThis" into another's dict
    changes what it reads there, never which native object a call reaches."""

    def test_wrapper_moved_into_another_dict(self):
        self.check([
            ("pixmap a painter paints on", """
                app = QApplication([])
                a, b = QPixmap(20, 20), QPixmap(30, 30)
                p = QPainter(b)
                b.__dict__["sipThis"] = a.__dict__["sipThis"]
                p.drawRect(1, 1, 10, 10)
                p.end()
                print("sizes", a.width(), b.width(), b.sipThis is a.sipThis)""", "sizes 20 30 True"),
            ("shown widgets painting", """
                app = QApplication([])
                class W(QWidget):
                    def paintEvent(self, e):
                        painted.add(str(self.caption()))
                        QPainter(self).drawRect(0, 0, 5, 5)
                painted = set()
                a, b = W(None), W(None)
                a.setCaption("a"); b.setCaption("b")
                b.__dict__["sipThis"] = a.__dict__["sipThis"]
                a.show(); b.show()
                pump(app)
                b.repaint()
                del a
                pump(app)
                b.update()
                pump(app)
                print("painted", sorted(painted), b.caption())""", "painted ['a', 'b'] b"),
            ("the application's wrapper moved, then del app", """
                app = QApplication([])
                w, other = QWidget(), QWidget()
                w.show()
                pump(app)
                other.__dict__["sipThis"] = app.__dict__["sipThis"]
                app.__dict__["sipThis"] = w.__dict__["sipThis"]
                del app.__dict__["sipThis"]
                print("app", qApp.mainWidget() is None, w.isVisible(), other.isVisible())
                del app
                pump(qApp)
                del w, other
                print("done")""", "app True True False\ndone"),
            ("a non-wrapper put there", """
                app = QApplication([])
                b = QPushButton("b", None)
                vars(b)["sipThis"] = 5
                b.setText("c")
                print("text", b.text(), b.sipThis)
                del b.sipThis
                print("still", b.text())""", "text c 5\nstill c"),
        ])


def main(argv):
    qthost_test.run(argv)
