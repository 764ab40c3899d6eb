// Widgets that Qt made itself, wrapped for Python: their public methods, the
// refusal of their protected ones, their layout, and their wrappers once Qt
// deletes them; and the Qt 3 virtual functions of a Python widget reached
// from native code.
#include "sip/sip.h"

#include "sipclassbase.h"
#include "sipclass_QWidget.h"

#include <gtest/gtest.h>

#include "tests/support/embedded_python.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

#include <string>

#include "compat/q3widgetops.h"

namespace {

PyObject* ns = nullptr;  // borrowed: __main__'s dict

using qthost_test::pendingError;

/// Runs Python statements in the test's namespace: "" or the error raised.
std::string run(const char* code) {
  PyObject* r = PyRun_String(code, Py_file_input, ns, ns);
  if (!r) return pendingError();
  Py_DECREF(r);
  return "";
}

/// Makes `name` the Python object of `w`, as any wrapped result would be.
void bind(const char* name, ::QWidget* w) {
  PyObject* o = sipMapCppToSelfSubClass(w, sipClass_QWidget);
  ASSERT_NE(o, nullptr) << pendingError();
  PyDict_SetItemString(ns, name, o);
  Py_DECREF(o);
}

class QtMade : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "qt_widget_native";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
    ns = qthost_test::startPython();
    ASSERT_EQ(run("import sys, io, gc\nsys.path.insert(0, '" QTHOST_BINARY_DIR "')\nfrom qt import *\n"), "");
  }
};

TEST_F(QtMade, PublicMethodsWorkAndProtectedOnesAreRefused) {
  auto* top = new ::QWidget;
  auto* box = new QHBoxLayout(top);
  auto* edit = new QLineEdit;
  box->addWidget(edit);
  box->addWidget(new QPushButton("b"));
  top->show();
  bind("top", top);
  bind("edit", edit);
  EXPECT_EQ(run(R"py(
assert type(edit) is QWidget, type(edit)
assert edit.topLevelWidget() is top
edit.setMinimumWidth(40)
assert edit.minimumWidth() == 40
edit.setCaption("c")
assert str(edit.caption()) == "c"
edit.setFont(QFont("Sans", 21))
assert edit.font().pointSize() == 21
edit.setPaletteForegroundColor(QColor(1, 2, 3))
c = edit.paletteForegroundColor()
assert (c.red(), c.green(), c.blue()) == (1, 2, 3), (c.red(), c.green(), c.blue())
edit.setPaletteBackgroundColor(QColor(4, 5, 6))
edit.setPalette(edit.palette())
edit.setCursor(edit.cursor())
assert type(edit.colorGroup()).__name__ == "QColorGroup"
assert (type(edit.fontInfo()).__name__, type(edit.fontMetrics()).__name__) == ("QFontInfo", "QFontMetrics")
assert edit.icon() is None
edit.setIcon(QPixmap(16, 16))
assert edit.icon().width() == 16
edit.setIcon(QPixmap())
assert edit.icon() is None
edit.setFocusPolicy(QWidget.StrongFocus)
edit.setFocus()
edit.setGeometry(1, 2, 50, 20)
g = edit.geometry()
assert (g.x(), g.width()) == (1, 50), (g.x(), g.width())
lay = top.layout()
assert type(lay).__name__ == "QLayout" and top.layout() is lay
assert edit.layout() is None
assert type(top.winId()).__name__ == "voidptr"
for call in (lambda: edit.mousePressEvent(QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1), Qt.LeftButton, 0)),
             lambda: edit.paintEvent(None), lambda: edit.clearWState(1), lambda: edit.destroy(),
             lambda: edit.focusNextPrevChild(1)):
    try:
        call()
    except RuntimeError as e:
        assert str(e) == "No access to protected functions or signals for object not created from Python", e
    else:
        raise AssertionError("a protected method ran on a widget Qt made")
)py"),
            "");
  EXPECT_EQ(edit->font().pointSize(), 21);
  EXPECT_EQ(edit->minimumWidth(), 40);

  delete top;
  EXPECT_EQ(run(R"py(
for name, call in (("widget", lambda: edit.width()), ("layout", lambda: lay.parent()),
                   ("geometry", lambda: g.x())):
    try:
        call()
    except RuntimeError as e:
        assert str(e) == "Underlying C/C++ object has been deleted", (name, e)
    else:
        raise AssertionError(name + " still usable after Qt deleted it")
)py"),
            "");
}

TEST_F(QtMade, NativeCallsReachTheOverridesOfAPythonWidget) {
  ASSERT_EQ(run(R"py(
seen = []
class W(QWidget):
    def setIcon(self, p):
        global kept
        kept = p
        seen.append(("setIcon", p.width()))
    def setCursor(self, c): seen.append(("setCursor", type(c).__name__))
    def setFont(self, f):
        seen.append(("setFont", f.pointSize()))
        return 1
    def setPaletteBackgroundColor(self, c): seen.append(("setPaletteBackgroundColor", c.red()))
    def setPalette(self, p):
        seen.append(("setPalette", type(p).__name__))
        raise ValueError("no palette")
w = W()
sys.stderr = err = io.StringIO()
)py"),
            "");
  sipThisType* wrapper = sipGetWrapper(PyDict_GetItemString(ns, "w"));
  ASSERT_NE(wrapper, nullptr);
  auto* widget = static_cast<::QWidget*>(sipGetCppPtr(wrapper, sipClass_QWidget));
  q3::WidgetOps* ops = q3::widgetOps(widget);
  ASSERT_NE(ops, nullptr);
  const QPalette before = widget->palette();
  Py_BEGIN_ALLOW_THREADS ops->setIcon(QPixmap(8, 8));
  ops->setCursor(QCursor(Qt::WaitCursor));
  ops->setFont(QFont("Sans", 13));
  ops->setPaletteBackgroundColor(QColor(9, 0, 0));
  ops->setPalette(QPalette(Qt::red));
  Py_END_ALLOW_THREADS EXPECT_EQ(run(R"py(
sys.stderr = sys.__stderr__
assert seen == [("setIcon", 8), ("setCursor", "QCursor"), ("setFont", 13), ("setPaletteBackgroundColor", 9),
                ("setPalette", "QPalette")], seen
assert "TypeError: Invalid result type from QWidget.setFont()" in err.getvalue(), err.getvalue()
assert "ValueError: no palette" in err.getvalue(), err.getvalue()
try:
    kept.width()
except RuntimeError as e:
    assert str(e) == "Underlying C/C++ object has been deleted"
else:
    raise AssertionError("a handler's argument outlived the call")
)py"),
                                 "");
  // The overrides skipped Qt 3's defaults: nothing changed.
  EXPECT_EQ(widget->palette(), before);
  EXPECT_NE(widget->font().pointSize(), 13);
}

}  // namespace
