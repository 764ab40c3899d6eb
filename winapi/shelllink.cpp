// Shell link files (see shelllink.h).
#include "winapi/shelllink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "winapi/errno_win32.h"

namespace win {
namespace {

thread_local int comInitCount = 0;

// LinkFlags of the header.
constexpr DWORD HasLinkInfo = 0x02, HasName = 0x04, HasWorkingDir = 0x10, HasArguments = 0x20,
                IsUnicode = 0x80;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10, FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD SW_SHOWNORMAL = 1;
constexpr DWORD DRIVE_FIXED = 3;
constexpr std::size_t kMaxCountedString = 0xFFFF;

const BYTE kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        std::uint32_t cp = n == 1 ? c : n == 2 ? c & 31 : n == 3 ? c & 15 : c & 7;
        bool ok = n > 0 && i + n <= s.size();
        for (int k = 1; ok && k < n; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {  // a stray byte stands for itself, as the ANSI code page would read it
            out.push_back(char16_t(c));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 | (cp >> 10)));
            out.push_back(char16_t(0xDC00 | (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += n;
    }
    return out;
}

class Writer {
public:
    void u16(std::uint16_t v) { bytes_.push_back(BYTE(v)), bytes_.push_back(BYTE(v >> 8)); }
    void u32(std::uint32_t v) { u16(std::uint16_t(v)), u16(std::uint16_t(v >> 16)); }
    void u64(std::uint64_t v) { u32(std::uint32_t(v)), u32(std::uint32_t(v >> 32)); }
    void raw(const void* p, std::size_t n) {
        bytes_.insert(bytes_.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
    }
    void text(const std::string& s) { raw(s.data(), s.size()), bytes_.push_back(0); }
    void counted(const std::u16string& s) {
        u16(std::uint16_t(s.size()));
        for (char16_t c : s) u16(c);
    }
    std::size_t size() const { return bytes_.size(); }
    void patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = BYTE(v >> (8 * i));
    }
    const std::vector<BYTE>& bytes() const { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

std::uint64_t fileTime(const timespec& t) {
    return (std::uint64_t(t.tv_sec) + 11644473600ull) * 10000000ull + std::uint64_t(t.tv_nsec) / 100;
}

HRESULT store(HRESULT* slot, const std::string& value, std::string* field) {
    if (toUtf16(value).size() > kMaxCountedString) return *slot = E_INVALIDARG;
    *field = value;
    return *slot = S_OK;
}

}  // namespace

HRESULT CoInitialize(void*) { return comInitCount++ == 0 ? S_OK : S_FALSE; }
void CoUninitialize() {
    if (comInitCount > 0) --comInitCount;
}

std::size_t utf16Length(const std::string& text) { return toUtf16(text).size(); }

HRESULT ShellLink::SetPath(const std::string& target) {
    HRESULT hr;
    return store(&hr, target, &target_);
}
HRESULT ShellLink::SetDescription(const std::string& text) {
    HRESULT hr;
    return store(&hr, text, &description_);
}
HRESULT ShellLink::SetWorkingDirectory(const std::string& dir) {
    HRESULT hr;
    return store(&hr, dir, &workingDir_);
}
HRESULT ShellLink::SetArguments(const std::string& args) {
    HRESULT hr;
    return store(&hr, args, &arguments_);
}

HRESULT ShellLink::Save(const std::string& path, BOOL) const {
    if (path.empty() || utf16Length(path) + 1 > kMaxLinkPath) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_INVALIDARG;
    }
    struct stat st {};
    const bool known = !target_.empty() && stat(target_.c_str(), &st) == 0;
    DWORD flags = IsUnicode | (target_.empty() ? 0 : HasLinkInfo);
    if (!description_.empty()) flags |= HasName;
    if (!workingDir_.empty()) flags |= HasWorkingDir;
    if (!arguments_.empty()) flags |= HasArguments;

    Writer w;
    w.u32(0x4C);
    w.raw(kLinkClsid, sizeof kLinkClsid);
    w.u32(flags);
    w.u32(known && S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
    w.u64(known ? fileTime(st.st_ctim) : 0);
    w.u64(known ? fileTime(st.st_atim) : 0);
    w.u64(known ? fileTime(st.st_mtim) : 0);
    w.u32(known ? std::uint32_t(st.st_size) : 0);
    w.u32(0);                      // icon index
    w.u32(SW_SHOWNORMAL);          // show command
    w.u16(0);                      // hot key
    w.u16(0), w.u32(0), w.u32(0);  // reserved

    if (flags & HasLinkInfo) {
        const std::size_t start = w.size();
        constexpr std::uint32_t headerSize = 0x1C, volumeIdSize = 0x11;
        const std::uint32_t basePathOffset = headerSize + volumeIdSize;
        const std::uint32_t suffixOffset = basePathOffset + std::uint32_t(target_.size()) + 1;
        w.u32(0);  // size, patched below
        w.u32(headerSize);
        w.u32(0x1);  // VolumeIDAndLocalBasePath
        w.u32(headerSize);
        w.u32(basePathOffset);
        w.u32(0);  // no network location
        w.u32(suffixOffset);
        w.u32(volumeIdSize);
        w.u32(DRIVE_FIXED);
        w.u32(known ? std::uint32_t(st.st_dev) : 0);
        w.u32(0x10);  // label offset: an empty label follows
        w.text("");
        w.text(target_);
        w.text("");  // common path suffix
        w.patch32(start, std::uint32_t(w.size() - start));
    }
    if (flags & HasName) w.counted(toUtf16(description_));
    if (flags & HasWorkingDir) w.counted(toUtf16(workingDir_));
    if (flags & HasArguments) w.counted(toUtf16(arguments_));
    w.u32(0);  // terminal block

    const std::string temp = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const DWORD e = errnoToWin32(errno);
        SetLastError(e);
        return HRESULT_FROM_WIN32(e);
    }
    const auto& bytes = w.bytes();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    const int saved = errno;
    const bool ok = done == bytes.size() && fsync(fd) == 0;
    close(fd);
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        const DWORD e = errnoToWin32(ok ? errno : saved);
        unlink(temp.c_str());
        SetLastError(e);
        return HRESULT_FROM_WIN32(e);
    }
    SetLastError(ERROR_SUCCESS);
    return S_OK;
}

}  // namespace win
