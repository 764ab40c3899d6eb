// Module _w32: its function table and initialisation.
#include "w32/frame.h"
#include "w32/functions.h"

#define DECLARE(name) W32_FUNCTION(w32, name);
W32_TABLE(DECLARE)
#undef DECLARE

namespace {

PyMethodDef functions[] = {
#define ENTRY(name) {#name, w32_##name, METH_VARARGS, nullptr},
    W32_TABLE(ENTRY)
#undef ENTRY
        {nullptr, nullptr, 0, nullptr},
};

PyModuleDef moduleDef = {
    PyModuleDef_HEAD_INIT, "_w32", nullptr, -1, functions, nullptr, nullptr, nullptr, nullptr};
w32::FrameState frame;

}  // namespace

extern "C" PyObject* PyInit__w32() { return w32::createModule(&moduleDef, frame); }
