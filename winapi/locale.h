// Language identifiers (LANGID) from the session's locale.
#pragma once

#include "winapi/base.h"

namespace win {

using LANGID = WORD;

/// The LANGID of the locale in LC_ALL, LC_MESSAGES or LANG (the first set);
/// 0x0409 (English, United States) for C, POSIX or an unknown locale.
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();
LANGID GetUserDefaultUILanguage();

}  // namespace win
