// PythonPath values of the interpreter's registry keys, per-user first: the
// default values of the subkeys of ...\PythonCore\<version>\PythonPath, then
// that key's own default value, each a ';'-separated list. The version
// component is empty for this build. A store that does not exist yet is not
// created for this look-up.
#include "launcher/launcher.h"

#include "winapi/registry.h"

namespace qthost {
namespace {

const char kPythonPathKey[] = "Software\\Python\\PythonCore\\\\PythonPath";

std::string defaultValue(win::HKEY key, const char* subKey) {
    win::HKEY k;
    if (win::RegOpenKeyExA(key, subKey, 0, win::KEY_READ, &k) != win::ERROR_SUCCESS) return {};
    std::string data;
    win::DWORD type = 0, size = 0;
    if (win::RegQueryValueExA(k, nullptr, nullptr, &type, nullptr, &size) == win::ERROR_SUCCESS &&
        (type == win::REG_SZ || type == win::REG_EXPAND_SZ)) {
        data.resize(size);
        if (win::RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<win::BYTE*>(data.data()), &size) !=
            win::ERROR_SUCCESS)
            size = 0;
        data.resize(size);
        data.resize(data.find('\0') == std::string::npos ? data.size() : data.find('\0'));
    }
    win::RegCloseKey(k);
    return data;
}

void appendList(const std::string& list, std::vector<std::string>* out) {
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) out->push_back(list.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

std::vector<std::string> storedPythonPath() {
    std::vector<std::string> paths;
    for (win::HKEY root : {win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE}) {
        if (!win::RegStoreExists(root)) continue;
        win::HKEY key;
        if (win::RegOpenKeyExA(root, kPythonPathKey, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) continue;
        char name[256];
        for (win::DWORD i = 0; win::RegEnumKeyA(key, i, name, sizeof name) == win::ERROR_SUCCESS; ++i)
            appendList(defaultValue(key, name), &paths);
        appendList(defaultValue(key, ""), &paths);
        win::RegCloseKey(key);
    }
    win::SetLastError(win::ERROR_SUCCESS);
    return paths;
}

}  // namespace qthost
