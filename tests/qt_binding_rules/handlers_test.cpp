// Every virtual handler with a bool or int result, as the generated manifest
// lists them (handler_cases.h), given a Python method whose result the
// integer conversion refuses: the error is printed and Qt receives the
// conversion's error value, -1, which is true for a bool; an integer result
// reaches Qt as it is.
#include "sip/sip.h"

#include "sipclassbase.h"

#include <gtest/gtest.h>

#include "tests/support/embedded_python.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <QString>

#include <string>

#include "compat/core/q3iconset.h"

/// One handler: its class and function, and a call of it with plain arguments.
struct HandlerCase {
  const char* cls;
  const char* func;
  bool isBool;
  long (*call)(sipMethodCache* e, sipThisType* w, PyGILState_STATE gs);
};

#include "handler_cases.h"

namespace {

PyObject* ns = nullptr;  // borrowed: __main__'s dict

class Handlers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "qt_binding_rules_handlers";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
    ns = qthost_test::startPython();
    ASSERT_EQ(qthost_test::runIn(ns, QTHOST_TEST_QT_PRELUDE "import io\n"
                                                            "holder = QObject()\n"
                                                            "answer = None\n"
                                                            "def method(self, *args): return answer\n"),
              "");
  }
};

TEST_F(Handlers, RefusedResultsGiveQtTheConversionsErrorValue) {
  struct Row {
    const char* answer;
    long expected;  // for an int result; a bool result gets its truth
    bool reported;
  };
  const Row rows[] = {
      {"'yes'", -1, true}, {"None", -1, true}, {"object()", -1, true},
      {"0", 0, false},     {"5", 5, false},    {"True", 1, false},
  };
  sipThisType* w = sipGetWrapper(PyDict_GetItemString(ns, "holder"));
  ASSERT_NE(w, nullptr);
  sipMethodCache entry{Py_NewRef(PyDict_GetItemString(ns, "method"))};
  ASSERT_GE(std::size(kHandlerCases), 20u);
  for (const HandlerCase& h : kHandlerCases) {
    for (const Row& row : rows) {
      const std::string where = std::string(h.cls) + "." + h.func + " -> " + row.answer;
      ASSERT_EQ(qthost_test::runIn(ns, std::string("answer = ") + row.answer + "\nsys.stderr = io.StringIO()\n"), "");
      long result = 0;
      Py_BEGIN_ALLOW_THREADS result = h.call(&entry, w, PyGILState_Ensure());
      Py_END_ALLOW_THREADS EXPECT_EQ(PyErr_Occurred(), nullptr) << where;
      PyObject* err = PyObject_CallMethod(PySys_GetObject("stderr"), "getvalue", nullptr);
      const std::string printed = err ? PyUnicode_AsUTF8(err) : "";
      Py_XDECREF(err);
      ASSERT_EQ(qthost_test::runIn(ns, "sys.stderr = sys.__stderr__\n"), "");
      EXPECT_EQ(result, h.isBool ? long(row.expected != 0) : row.expected) << where;
      const std::string message = std::string("TypeError: Invalid result type from ") + h.cls + "." + h.func + "()";
      if (row.reported)
        EXPECT_NE(printed.find(message), std::string::npos) << where << ": " << printed;
      else
        EXPECT_EQ(printed, "") << where;
    }
  }
  Py_CLEAR(entry.func);
}

}  // namespace
