// _w32 sound functions. They keep the interpreter lock, as the module always
// did: a synchronous sound holds every Python thread until it ends.
#include "w32/frame.h"
#include "winapi/sound.h"

using namespace win;

namespace {
PyObject* playSound(const std::string& name, std::int32_t flags) {
    return PyLong_FromLong(PlaySoundA(name.c_str(), 0, DWORD(flags)) ? 1 : 0);
}
}  // namespace

W32_FUNCTION(w32, Beep) {
    (void)self;
    int frequency, duration;
    if (!w32::parseArgs(args, "ii:Beep", &frequency, &duration)) return nullptr;
    return PyLong_FromLong(win::Beep(DWORD(frequency), DWORD(duration)) ? 1 : 0);
}

W32_FUNCTION(w32, PlaySound) {
    (void)self;
    std::string name;
    win::Handle module;
    std::int32_t flags;
    if (!w32::parseArgs(args, "O&O&O&:PlaySound", w32::textArg, &name, w32::handleArg, &module, w32::int32Arg,
                        &flags))
        return nullptr;
    return playSound(name, flags);
}

W32_FUNCTION(w32, PlaySoundUnicode) {
    (void)self;
    PyObject* name;
    win::Handle module;
    std::int32_t flags;
    if (!w32::parseArgs(args, "UO&O&:PlaySound", &name, w32::handleArg, &module, w32::int32Arg, &flags))
        return nullptr;
    std::string text;
    if (!w32::textArg(name, &text)) return nullptr;
    return playSound(text, flags);
}
