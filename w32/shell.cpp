// _w32 shell execution: the layer starts programs and opens documents and
// URLs itself, never through a command interpreter.
#include "w32/frame.h"
#include "winapi/shell.h"

namespace {
PyObject* execute(int hwnd, const std::string& verb, const std::string& file, const std::string& params,
                  const std::string& dir, int show) {
    int code;
    Py_BEGIN_ALLOW_THREADS code =
        win::ShellExecuteA(hwnd, verb.c_str(), file.c_str(), params.c_str(), dir.c_str(), show);
    Py_END_ALLOW_THREADS return PyLong_FromLong(code);
}
}  // namespace

W32_FUNCTION(w32, ShellExecute) {
    (void)self;
    int hwnd, show;
    std::string verb, file, params, dir;
    if (!w32::parseArgs(args, "iO&O&O&O&i:ShellExecute", &hwnd, w32::textArg, &verb, w32::textArg, &file,
                        w32::textArg, &params, w32::textArg, &dir, &show))
        return nullptr;
    return execute(hwnd, verb, file, params, dir, show);
}

W32_FUNCTION(w32, ShellExecuteUnicode) {
    (void)self;
    int hwnd, show;
    PyObject *verb, *file, *params, *dir;
    if (!w32::parseArgs(args, "iUUUUi:ShellExecuteUnicode", &hwnd, &verb, &file, &params, &dir, &show))
        return nullptr;
    std::string v, f, p, d;
    if (!w32::textArg(verb, &v) || !w32::textArg(file, &f) || !w32::textArg(params, &p) ||
        !w32::textArg(dir, &d))
        return nullptr;
    return execute(hwnd, v, f, p, d, show);
}
