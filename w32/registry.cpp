// _w32 registry, shortcuts and start-up registration. Every function runs with
// the interpreter lock held; the registry store and the link writer are quick.
#include "w32/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "w32/frame.h"
#include "winapi/errno_win32.h"
#include "winapi/shellfolders.h"
#include "winapi/shelllink.h"

namespace w32 {

using namespace win;

namespace {

const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kStartupValue[] = "Startup";
const char kStartupDescription[] = "Shortcut to Launch at startup";

PyObject* boolResult(bool ok) { return PyLong_FromLong(ok ? 1 : 0); }

/// Writes a string as REG_SZ into an existing key. The data is the string's
/// bytes without a terminating zero (its length is the string's), so a string
/// of 1023 bytes still fits the query's 1023 bytes.
bool setString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return false;
    const LONG rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                                   DWORD(value.size()));
    const DWORD error = GetLastError();
    RegCloseKey(key);
    SetLastError(error);
    return rc == ERROR_SUCCESS;
}

/// Deletes P under the parent; subkeys too when recursive. 0 on success, else
/// the failing call's code (-1 for subkeys without the recursive flag).
LONG deleteKey(HKEY parent, const char* path, bool recursive) {
    HKEY key;
    if (LONG rc = RegOpenKeyExA(parent, path, 0, KEY_ALL_ACCESS, &key)) return rc;
    char name[261];
    while (RegEnumKeyA(key, 0, name, sizeof name) == ERROR_SUCCESS) {
        if (!recursive) {
            RegCloseKey(key);
            return -1;
        }
        if (deleteKey(key, name, true) != 0) break;
    }
    RegCloseKey(key);
    return RegDeleteKeyA(parent, path);
}

/// A value of a Desktop Entry, with the string escapes of the format.
std::string desktopString(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

/// One argument of an Exec line: quoted where it holds reserved characters,
/// '%' doubled so that no field code is read into it.
std::string execArgument(const std::string& arg) {
    std::string quoted;
    bool needsQuotes = arg.empty();
    for (char c : arg) {
        if (std::strchr(" \t\n\"'\\><~|&;$*?#()`", c)) needsQuotes = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return needsQuotes ? "\"" + quoted + "\"" : quoted;
}

/// Writes the XDG autostart entry that starts the target at the next login.
bool writeAutostartEntry(const std::string& fileName, const std::string& target) {
    const std::string dir = autostartDirectory();
    for (std::size_t i = 1; i <= dir.size(); ++i)
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
    std::string id;
    for (char c : fileName) id += (isalnum((unsigned char)c) || c == '.' || c == '-' || c == '_') ? c : '_';
    const std::string path = dir + "/" + id + ".desktop";
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + desktopString(fileName) +
                             "\nComment=" + kStartupDescription +
                             "\nExec=" + desktopString(execArgument(target)) +
                             "\nX-GNOME-Autostart-enabled=true\n";
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    if (!written || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool createShortcut(const std::string& link, const std::string& description, const std::string& dir,
                    const std::string& args, const std::string& target) {
    const HRESULT init = CoInitialize(nullptr);
    ShellLink shellLink;
    shellLink.SetPath(target);
    shellLink.SetDescription(description);
    shellLink.SetWorkingDirectory(dir);
    shellLink.SetArguments(args);
    const HRESULT hr = shellLink.Save(link, TRUE);
    const DWORD error = GetLastError();
    if (init == S_OK || init == S_FALSE) CoUninitialize();
    SetLastError(error);
    return hr == S_OK;
}

}  // namespace

bool rootKey(int index, HKEY* key) {
    static const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT,
                                 HKEY_CURRENT_CONFIG};
    if (index < 0 || index > 3) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    *key = roots[index];
    return true;
}

std::optional<std::string> queryValue(HKEY root, const std::string& path, const std::string& name,
                                      std::size_t limit) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    std::string data(limit, '\0');
    DWORD type = 0, size = DWORD(limit);
    const LONG rc =
        RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    const DWORD error = GetLastError();
    RegCloseKey(key);
    SetLastError(error);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    data.resize(size);  // only what the query returned, never the rest of the buffer
    return data;
}

}  // namespace w32

using namespace win;
using namespace w32;

W32_FUNCTION(w32, Win32RegQueryStringValue) {
    (void)self;
    int index;
    std::string path, name;
    if (!w32::parseArgs(args, "iO&O&:Win32RegQueryStringValue", &index, w32::textArg, &path, w32::textArg,
                        &name))
        return nullptr;
    HKEY root;
    if (!w32::rootKey(index, &root)) Py_RETURN_NONE;
    auto data = w32::queryValue(root, path, name, 1023);
    if (!data) Py_RETURN_NONE;
    const std::size_t end = data->find('\0');  // up to the first zero byte, whatever the type
    return PyUnicode_DecodeUTF8(data->data(), Py_ssize_t(end == std::string::npos ? data->size() : end),
                                "surrogateescape");
}

W32_FUNCTION(w32, Win32RegSetStringValue) {
    (void)self;
    std::int32_t index;
    std::string path, name, value;
    if (!w32::parseArgs(args, "O&O&O&O&:Win32RegSetStringValue", w32::int32Arg, &index, w32::textArg, &path,
                        w32::textArg, &name, w32::textArg, &value))
        return nullptr;
    HKEY root;
    return boolResult(w32::rootKey(index, &root) && setString(root, path, name, value));
}

W32_FUNCTION(w32, Win32RegCreateKey) {
    (void)self;
    std::int32_t index;
    std::string path;
    if (!w32::parseArgs(args, "O&O&:Win32RegCreateKey", w32::int32Arg, &index, w32::textArg, &path))
        return nullptr;
    HKEY root, key;
    DWORD disposition;
    if (!w32::rootKey(index, &root)) return boolResult(false);
    if (RegCreateKeyExA(root, path.c_str(), 0, "", REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return boolResult(false);
    RegCloseKey(key);
    SetLastError(ERROR_SUCCESS);
    return boolResult(true);
}

W32_FUNCTION(w32, Win32RegDeleteKey) {
    (void)self;
    std::int32_t index, recursive;
    std::string path;
    if (!w32::parseArgs(args, "O&O&O&:Win32RegDeleteKey", w32::int32Arg, &index, w32::textArg, &path,
                        w32::int32Arg, &recursive))
        return nullptr;
    HKEY root;
    if (!w32::rootKey(index, &root)) return boolResult(false);
    if (path.empty()) {  // the root itself: never deleted, least of all recursively
        SetLastError(ERROR_INVALID_PARAMETER);
        return boolResult(false);
    }
    return boolResult(deleteKey(root, path.c_str(), recursive != 0) == 0);
}

W32_FUNCTION(w32, Win32IsKeyWritable) {
    (void)self;
    std::int32_t index;
    std::string path;
    if (!w32::parseArgs(args, "O&O&:Win32IsKeyWritable", w32::int32Arg, &index, w32::textArg, &path))
        return nullptr;
    HKEY root, key;
    if (!w32::rootKey(index, &root) ||
        RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return boolResult(false);
    RegCloseKey(key);
    return boolResult(true);
}

W32_FUNCTION(w32, Win32CreateShortCut) {
    (void)self;
    std::string link, description, dir, arguments, target;
    if (!w32::parseArgs(args, "O&O&O&O&O&:Win32CreateShortCut", w32::textArg, &link, w32::textArg,
                        &description, w32::textArg, &dir, w32::textArg, &arguments, w32::textArg, &target))
        return nullptr;
    return boolResult(createShortcut(link, description, dir, arguments, target));
}

W32_FUNCTION(w32, Win32LaunchAtStartup) {
    (void)self;
    std::string target;
    if (!w32::parseArgs(args, "O&:Win32LaunchAtStartup", w32::textArg, &target)) return nullptr;
    auto folder = w32::queryValue(HKEY_CURRENT_USER, kShellFolders, kStartupValue, 260);
    if (!folder) return boolResult(false);
    folder->resize(std::strlen(folder->c_str()));  // the stored terminator, if any
    // The target's file name, after its last separator of either kind.
    const std::size_t cut = target.find_last_of("\\/");
    const std::string fileName = cut == std::string::npos ? target : target.substr(cut + 1);
    if (fileName.empty() || folder->empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return boolResult(false);
    }
    const char separator = folder->find('/') != std::string::npos ? '/' : '\\';
    std::string link = *folder;
    if (link.back() != separator) link += separator;
    link += fileName + ".lnk";
    if (utf16Length(link) + 1 > kMaxLinkPath) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return boolResult(false);
    }
    // Until the user store is first written, its Startup folder may not exist yet.
    if (*folder == startupFolder()) {
        for (std::size_t i = 1; i <= folder->size(); ++i)
            if (i == folder->size() || (*folder)[i] == '/') mkdir(folder->substr(0, i).c_str(), 0700);
    }
    if (!createShortcut(link, kStartupDescription, "", "", target)) return boolResult(false);
    if (!writeAutostartEntry(fileName, target)) {
        SetLastError(errnoToWin32(errno));
        return boolResult(false);
    }
    SetLastError(ERROR_SUCCESS);
    return boolResult(true);
}

W32_FUNCTION(w32, Win32StartupThruRegistry) {
    (void)self;
    std::string command;
    if (!w32::parseArgs(args, "O&:Win32StartupThruRegistry", w32::textArg, &command)) return nullptr;
    return boolResult(setString(HKEY_CURRENT_USER, kRunKey, kStartupValue, command));
}
