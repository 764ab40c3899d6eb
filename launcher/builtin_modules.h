// Registration of the executable's built-in modules with the interpreter.
#pragma once

namespace qthost {
/// Appends _w32, _w32ssl, libsip and libqtc to the interpreter's built-in table;
/// must run before the interpreter starts.
bool registerBuiltinModules();
}  // namespace qthost
