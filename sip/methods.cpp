// Services for the wrapped methods: text results, the Python error for a C++
// exception a native call threw, the program's hooks around event loops, and
// the thread that objects Python makes live on.
#include "sip/sip.h"
#include "sip/guithread.h"

#include <QCoreApplication>
#include <QThread>

#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

PyObject* sipBuildStr(const char* s) {
  if (!s) Py_RETURN_NONE;
  return PyUnicode_DecodeUTF8(s, static_cast<Py_ssize_t>(std::strlen(s)), "surrogateescape");
}

PyObject* sipBuildStr(const char* s, Py_ssize_t n) {
  if (!s) Py_RETURN_NONE;
  return PyUnicode_DecodeUTF8(s, n, "surrogateescape");
}

PyObject* sipBuildChar(unsigned char c) {
  Py_UCS4 ch = c;
  return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, &ch, 1);
}

void sipRaiseCppException() noexcept {
  try {
    throw;
  } catch (const sipError& e) {
    PyErr_SetString(e.type, e.message);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_Format(PyExc_RuntimeError, "C++ exception: %s", e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "C++ exception");
  }
}

void sipCallHook(const char* name) {
  PyObject* modules = PySys_GetObject("modules");
  if (!modules) return;
  for (const char* modName : {"__builtin__", "builtins"}) {
    PyObject* mod = PyDict_GetItemString(modules, modName);
    if (!mod) continue;
    PyObject* dict = PyModule_GetDict(mod);
    PyObject* hook = dict ? PyDict_GetItemString(dict, name) : nullptr;
    if (!hook) continue;
    PyObject* res = PyObject_CallNoArgs(hook);
    if (res)
      Py_DECREF(res);
    else
      sipReportCallbackError();  // a hook is called for its effect only
    return;
  }
}

std::atomic<void*> sipGuiThread{nullptr};

bool sipOnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || app->thread() == QThread::currentThread();
}

bool sipParentHere(const QObject* parent) { return !parent || parent->thread() == QThread::currentThread(); }

void sipToGuiThread(QObject* obj) {
  QCoreApplication* app = QCoreApplication::instance();
  // An object with a parent goes where its parent goes.
  if (app && obj && !obj->parent() && obj->thread() != app->thread()) obj->moveToThread(app->thread());
}
