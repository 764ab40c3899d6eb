// The override that the generator writes for an abstract function, run
// against the runtime: without a Python method the call from Qt reports
// NameError through the interpreter's error report, leaves nothing pending,
// returns with the lock released and gives Qt 0; with one, Qt gets its result,
// or -1, the integer conversion's error value, for a result that is no integer.
#include "sip/sip.h"
#include "sipclasses.h"
#include "tests/sip_abstract/probe.h"

#include <gtest/gtest.h>

#include <string>

extern "C" PyObject* PyInit_libsip();

// The class has no signals, so it never makes a proxy.
void* sipCreateProxyqt() { return nullptr; }

namespace {

sipClassDef* table[] = {&sipDef_QValidator};
sipModuleDef module = {1, 0, table, nullptr, nullptr, nullptr};
PyObject* ns = nullptr;

PyObject* run(const char* code, int start = Py_eval_input) {
  PyObject* r = PyRun_String(code, start, ns, ns);
  if (!r) PyErr_Print();
  return r;
}

class Abstract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PyImport_AppendInittab("libsip", PyInit_libsip);
    Py_InitializeEx(0);
    ns = PyModule_GetDict(PyImport_AddModule("probe"));
    PyDict_SetItemString(ns, "__builtins__", PyEval_GetBuiltins());
    PyObject* args = Py_BuildValue("(s)", "probe");
    PyObject* ok = sipRegisterModule(&module, args);
    Py_DECREF(args);
    ASSERT_NE(ok, nullptr);
    Py_DECREF(ok);
    static PyMethodDef ctor = {"ctor", [](PyObject*, PyObject* a) { return sipRuntimeCallCtor(&module, a); },
                               METH_VARARGS, nullptr};
    PyObject* f = PyCFunction_New(&ctor, nullptr);
    PyDict_SetItemString(ns, "ctor", f);
    Py_DECREF(f);
    PyObject* r =
        run("import io, sys, libsip\n"
            "class QValidator(libsip.wrapper):\n"
            "    def __init__(self, *a): ctor(0, self, a)\n"
            "class Missing(QValidator): pass\n"
            "class Given(QValidator):\n"
            "    def validate(self, v): return v * 2\n"
            "class Raises(QValidator):\n"
            "    def validate(self, v): raise ValueError('bad')\n"
            "class WrongResult(QValidator):\n"
            "    def validate(self, v): return 'x'\n",
            Py_file_input);
    ASSERT_NE(r, nullptr);
    Py_DECREF(r);
    r = sipRuntimeRegisterClasses(&module);
    ASSERT_NE(r, nullptr);
    Py_DECREF(r);
  }
};

TEST_F(Abstract, CallsFromQt) {
  struct Row {
    const char* cls;
    int result;
    const char* printed;
  };
  const Row rows[] = {
      {"Missing", 0, "NameError: QValidator.validate() is abstract and must be overridden"},
      {"Given", 42, ""},
      {"Raises", 0, "ValueError: bad"},
      {"WrongResult", -1, "TypeError: Invalid result type from QValidator.validate()"},
  };
  for (const Row& row : rows) {
    PyObject* inst = run((std::string(row.cls) + "()").c_str());
    ASSERT_NE(inst, nullptr) << row.cls;
    auto* probe = static_cast<AbstractProbe*>(sipGetWrapper(inst)->cppPtr);
    PyObject* err = run("io.StringIO()");
    PySys_SetObject("stderr", err);
    for (int call = 0; call < 2; ++call) {  // the second call finds the cached answer
      int result = -1;
      bool heldAfter = true;
      Py_BEGIN_ALLOW_THREADS result = probe->validate(21);
      heldAfter = PyGILState_Check();
      Py_END_ALLOW_THREADS EXPECT_EQ(result, row.result) << row.cls;
      EXPECT_FALSE(heldAfter) << row.cls;
      EXPECT_EQ(PyErr_Occurred(), nullptr) << row.cls;
    }
    PyObject* text = PyObject_CallMethod(err, "getvalue", nullptr);
    std::string printed = PyUnicode_AsUTF8(text);
    Py_DECREF(text);
    PySys_SetObject("stderr", PySys_GetObject("__stderr__"));
    Py_DECREF(err);
    if (*row.printed) {
      // Reported at each call.
      size_t first = printed.find(row.printed);
      ASSERT_NE(first, std::string::npos) << row.cls << ": " << printed;
      EXPECT_NE(printed.find(row.printed, first + 1), std::string::npos) << row.cls << ": " << printed;
    } else {
      EXPECT_EQ(printed, "") << row.cls;
    }
    Py_DECREF(inst);
  }
}

}  // namespace
