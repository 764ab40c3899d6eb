// Module _w32ssl: its function table and initialisation.
#include "w32/frame.h"
#include "w32ssl/functions.h"

#define DECLARE(name) W32_FUNCTION(w32ssl, name);
W32SSL_TABLE(DECLARE)
#undef DECLARE

namespace {

PyMethodDef functions[] = {
#define ENTRY(name) {#name, w32ssl_##name, METH_VARARGS, nullptr},
    W32SSL_TABLE(ENTRY)
#undef ENTRY
        {nullptr, nullptr, 0, nullptr},
};

PyModuleDef moduleDef = {
    PyModuleDef_HEAD_INIT, "_w32ssl", nullptr, -1, functions, nullptr, nullptr, nullptr, nullptr};
w32::FrameState frame;

}  // namespace

extern "C" PyObject* PyInit__w32ssl() { return w32::createModule(&moduleDef, frame); }
