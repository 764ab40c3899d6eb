/*
 * Shell links: the shell's link object and the .lnk files it saves.
 *
 * Overview
 *   A ShellLink holds a target path, a description, a working directory and an
 *   argument string, as the shell's link object does, and Save writes them as
 *   a shell link file: the 0x4C-byte header with the link class id, a LinkInfo
 *   block whose local base path is the target, and the string data (name,
 *   working directory, arguments) in UTF-16. Other readers of the format (the
 *   Windows shell, lnkinfo) read what it writes.
 *
 * Implementation
 *   The file is built in memory and written to a temporary file beside the
 *   link, then renamed over it, so a link is never left half written.
 *
 * Life cycle
 *   CoInitialize/CoUninitialize count per thread as COM does; the link object
 *   is a plain value with no apartment of its own.
 */
#pragma once

#include <string>

#include "winapi/base.h"

namespace win {

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);

inline HRESULT HRESULT_FROM_WIN32(DWORD error) {
    return error == 0 ? S_OK : HRESULT((error & 0xFFFF) | 0x80070000u);
}

/// S_OK for the first call on a thread, S_FALSE for the nested ones.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

/// Longest link path, in UTF-16 units with the terminator (the shell's MAX_PATH).
constexpr std::size_t kMaxLinkPath = 260;

class ShellLink {
public:
    HRESULT SetPath(const std::string& target);
    HRESULT SetDescription(const std::string& text);
    HRESULT SetWorkingDirectory(const std::string& dir);
    HRESULT SetArguments(const std::string& args);
    /// Writes the link file (UTF-8 path). The path must fit kMaxLinkPath.
    HRESULT Save(const std::string& path, BOOL remember) const;

private:
    std::string target_, description_, workingDir_, arguments_;
};

/// Number of UTF-16 units of a UTF-8 string (bytes that are no UTF-8 count one each).
std::size_t utf16Length(const std::string& text);

}  // namespace win
