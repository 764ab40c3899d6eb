// Language identifiers from the locale environment, through ICU's LCID table.
#include "winapi/locale.h"

#include <unicode/uloc.h>

#include <cstdlib>
#include <string>

namespace win {
namespace {

constexpr LANGID kEnglishUnitedStates = 0x0409;

LANGID langIdFromEnvironment() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value && *value) break;
    }
    if (!value || !*value) return kEnglishUnitedStates;
    std::string locale(value);
    locale = locale.substr(0, locale.find_first_of(".@"));  // drop the codeset and modifier
    if (locale.empty() || locale == "C" || locale == "POSIX") return kEnglishUnitedStates;
    const std::uint32_t lcid = uloc_getLCID(locale.c_str());
    SetLastError(ERROR_SUCCESS);
    return lcid ? LANGID(lcid & 0xffff) : kEnglishUnitedStates;
}

}  // namespace

LANGID GetSystemDefaultLangID() { return langIdFromEnvironment(); }
LANGID GetUserDefaultLangID() { return langIdFromEnvironment(); }
LANGID GetUserDefaultUILanguage() { return langIdFromEnvironment(); }

}  // namespace win
