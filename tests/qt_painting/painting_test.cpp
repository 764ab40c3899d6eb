// The paint classes from the native side: a painter that compat hands to a
// Python override, whose font, pen and brush Python keeps after the call, and
// the force conversion of a Python result into a pixmap.
#include "qt/core/qpainter.h"
#include "sipclassbase.h"
#include "sipclass_QPainter.h"

#include <gtest/gtest.h>

#include "tests/support/embedded_python.h"

#include <QApplication>
#include <QPixmap>

#include <string>

namespace {

PyObject* ns = nullptr;

using qthost_test::pendingError;

/// Runs Python statements in the test namespace; "" or the error they raised.
std::string run(const std::string& code) { return qthost_test::runIn(ns, code); }

PyObject* eval(const char* expr) {
  PyObject* r = PyRun_String(expr, Py_eval_input, ns, ns);
  EXPECT_NE(r, nullptr) << expr << ": " << pendingError();
  return r;
}

class Painting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "painting_test";
    static char* argv[] = {arg0, nullptr};
    app = new QApplication(argc, argv);
    ns = qthost_test::startPython();
    ASSERT_EQ(run("import sys\n"
                  "sys.path.insert(0, '" QTHOST_BINARY_DIR "')\n"
                  "from qt import *\n"
                  "def dead(f):\n"
                  "    try:\n"
                  "        f()\n"
                  "    except RuntimeError as e:\n"
                  "        return str(e)\n"),
              "");
  }
  static QApplication* app;
};
QApplication* Painting::app = nullptr;

TEST_F(Painting, StateKeptFromAHandedOutPainterOutlivesIt) {
  QPixmap pm(8, 8);
  auto* painter = new q3::QPainter(&pm);
  painter->setPen(QPen(Qt::red, 4));
  {
    // As a virtual handler hands a painter to Python: a wrapper for the call only.
    sipTempScope scope;
    PyObject* p = sipMapCppToSelfTemp(painter, sipClass_QPainter);
    ASSERT_NE(p, nullptr) << pendingError();
    PyDict_SetItemString(ns, "p", p);
    Py_DECREF(p);
    ASSERT_EQ(run("pen, brush, font = p.pen(), p.brush(), p.font()\n"
                  "width = pen.width()\n"
                  "p.setPen(QPen(Qt.blue, 2))\n"
                  "width_after = pen.width()\n"),
              "");
  }
  EXPECT_EQ(painter->pen().width(), 2);  // Python's setPen reached the painter
  delete painter;
  PyObject* r = eval("(width, width_after, dead(pen.width), dead(brush.color), dead(font.pointSize), dead(p.end))");
  ASSERT_NE(r, nullptr);
  PyObject* want =
      Py_BuildValue("(iisss)", 4, 2, "Underlying C/C++ object has been deleted",
                    "Underlying C/C++ object has been deleted", "Underlying C/C++ object has been deleted");
  PyObject* got = PyTuple_GetSlice(r, 0, 5);
  EXPECT_EQ(PyObject_RichCompareBool(got, want, Py_EQ), 1) << PyUnicode_AsUTF8(PyObject_Repr(r));
  Py_DECREF(want);
  Py_DECREF(got);
  Py_DECREF(r);
  PyRun_SimpleString("del p, pen, brush, font");
}

TEST_F(Painting, ForceConversionOfAPixmapResult) {
  ASSERT_EQ(run("class Mine(QPixmap):\n"
                "    pass\n"
                "plain, mine = QPixmap(3, 2), Mine(5, 4)\n"),
            "");
  struct Case {
    const char* name;
    const char* expr;
    int width;  // -1: null without error, -2: the TypeError
  } cases[] = {
      {"a pixmap", "plain", 3}, {"a Python subclass", "mine", 5}, {"None", "None", -1}, {"another type", "QRect()", -2},
      {"a number", "5", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PyObject* o = eval(c.expr);
    ASSERT_NE(o, nullptr);
    int err = 0;
    QPixmap* pm = sipForceConvertToQPixmap(o, &err);
    if (c.width >= 0) {
      ASSERT_NE(pm, nullptr) << pendingError();
      EXPECT_EQ(pm->width(), c.width);
      EXPECT_EQ(err, 0);
    } else if (c.width == -1) {
      EXPECT_EQ(pm, nullptr);
      EXPECT_EQ(err, 0);
      EXPECT_EQ(pendingError(), "");
    } else {
      EXPECT_EQ(pm, nullptr);
      EXPECT_EQ(err, 1);
      EXPECT_EQ(pendingError(), "TypeError: Cannot convert Python object to an instance of QPixmap");
    }
    // With the error flag already set nothing is converted.
    int set = 1;
    EXPECT_EQ(sipForceConvertToQPixmap(o, &set), nullptr);
    EXPECT_EQ(pendingError(), "");
    Py_DECREF(o);
  }
}

}  // namespace
