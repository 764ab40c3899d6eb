// Text edits seen from the native side: Qt's own call of the virtual find
// reaching a Python override (its result read as the Python method returns
// it), and an editor C++ made, whose protected methods and signals Python
// cannot use.
#include "sip/sip.h"

#include "sipclassbase.h"
#include "sipclass_QTextEdit.h"

#include "compat/views/q3textedit.h"

#include <gtest/gtest.h>

#include "tests/support/embedded_python.h"

#include <QApplication>

#include <string>

namespace {

PyObject* ns = nullptr;

std::string run(const std::string& code) { return qthost_test::runIn(ns, code); }

std::string pyStr(const char* expr) {
  PyObject* r = PyRun_String(expr, Py_eval_input, ns, ns);
  if (!r) return "<" + qthost_test::pendingError() + ">";
  PyObject* s = PyObject_Str(r);
  std::string out = s ? PyUnicode_AsUTF8(s) : "";
  Py_XDECREF(s);
  Py_DECREF(r);
  return out;
}

/// The native editor of the Python object `name`.
q3::QTextEdit* editor(const char* name) {
  PyObject* o = PyDict_GetItemString(ns, name);
  int err = 0;
  void* p = o ? sipConvertToCpp(o, sipClass_QTextEdit, &err) : nullptr;
  return err ? nullptr : static_cast<q3::QTextEdit*>(p);
}

class TextEditNative : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "qt_textedit_native";
    static char* argv[] = {arg0, nullptr};
    app = new QApplication(argc, argv);
    ns = qthost_test::startPython();
    ASSERT_EQ(run(QTHOST_TEST_QT_PRELUDE), "");
    ASSERT_EQ(run("import io\n"
                  "def caught():\n"
                  "    text = sys.stderr.getvalue()\n"
                  "    sys.stderr = io.StringIO()\n"
                  "    return text\n"
                  "sys.stderr = io.StringIO()\n"),
              "");
  }
  static QApplication* app;
};
QApplication* TextEditNative::app = nullptr;

TEST_F(TextEditNative, VirtualFindReadsTheOverridesResult) {
  ASSERT_EQ(run("class Base(QTextEdit):\n"
                "    def find(self, text, cs, wo, forward, para, index):\n"
                "        self.seen = (str(text), cs, wo, forward, para, index)\n"
                "        return QTextEdit.find(self, text, cs, wo, forward, para, index)\n"
                "class Flag(QTextEdit):\n"
                "    def find(self, *args):\n"
                "        return 0\n"
                "class Bad(QTextEdit):\n"
                "    def find(self, *args):\n"
                "        return 'no'\n"
                "class Short(QTextEdit):\n"
                "    def find(self, *args):\n"
                "        return (1, 'x', 2)\n"
                "base, flag, bad, short = Base(), Flag(), Bad(), Short()\n"
                "for t in (base, flag, bad, short):\n"
                "    t.setText('abc abc')\n"),
            "");
  struct Row {
    const char* name;
    const char* obj;
    bool result;
    int para, index;  // what the caller's integers hold afterwards
    const char* printed;
  };
  const Row rows[] = {
      {"the base method's tuple", "base", true, 0, 7, ""},
      {"a plain integer", "flag", false, 0, 1, ""},
      {"no integer", "bad", true, 0, 1, "Invalid result type from QTextEdit.find()"},
      {"a tuple of the wrong kind", "short", true, 0, 1, "Invalid result type from QTextEdit.find()"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    q3::QTextEdit* te = editor(r.obj);
    ASSERT_NE(te, nullptr);
    int para = 0, index = 1;
    EXPECT_EQ(te->find(QStringLiteral("abc"), false, true, true, &para, &index), r.result);
    EXPECT_EQ(para, r.para);
    EXPECT_EQ(index, r.index);
    const std::string printed = pyStr("caught()");
    if (*r.printed)
      EXPECT_NE(printed.find(r.printed), std::string::npos) << printed;
    else
      EXPECT_EQ(printed, "");
  }
  EXPECT_EQ(pyStr("base.seen"), "('abc', 0, 1, 1, 0, 1)");
  int para = 0;
  EXPECT_TRUE(editor("base")->find(QStringLiteral("abc"), false, false, true, &para, nullptr));  // from the cursor
}

TEST_F(TextEditNative, EditorCppMadeIsSimple) {
  q3::QTextEdit te;
  te.setText(QStringLiteral("made in C++"));
  PyObject* w = sipMapCppToSelf(&te, sipClass_QTextEdit);
  ASSERT_NE(w, nullptr);
  PyDict_SetItemString(ns, "cpp", w);
  Py_DECREF(w);
  EXPECT_EQ(pyStr("str(cpp.text())"), "made in C++");
  EXPECT_EQ(pyStr("error(lambda: cpp.keyPressEvent(QKeyEvent(6, Qt.Key_A, 97, 0)))"),
            "RuntimeError: No access to protected functions or signals for object not created from Python");
  EXPECT_EQ(pyStr("error(lambda: cpp.emit('2textChanged()', ()))"),
            "RuntimeError: No access to protected functions or signals for object not created from Python");
  ASSERT_EQ(run("del cpp"), "");
}

}  // namespace
