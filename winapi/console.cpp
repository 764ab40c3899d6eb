// The console: a pseudo-terminal shown by xterm (see console.h).
#include "winapi/console.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "winapi/errno_win32.h"
#include "winapi/window.h"

// Gives a process without a terminal an xterm window. AllocConsole opens a pseudo-terminal, starts
// xterm on its master, waits in skipWindowIdLine until xterm has written its first line, then puts
// the slave on descriptors 0 to 2. One mutex covers the whole call, and the flag it guards makes
// later calls fail once one has succeeded.
extern char** environ;

namespace win {
namespace {

std::mutex consoleMutex;
bool allocated = false;

bool hasTerminal() {
    for (int fd = 0; fd < 3; ++fd)
        if (isatty(fd)) return true;
    // Opening /dev/tty succeeds only with a controlling terminal, so this finds one even when all
    // three standard descriptors are redirected.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) close(tty);
    return tty >= 0;
}

/// Reads the window id line that xterm writes first in slave mode.
bool skipWindowIdLine(int fd) {
    char c;
    for (int i = 0; i < 64; ++i) {
        pollfd p{fd, POLLIN, 0};
        // The 10 seconds apply to each byte, not to the whole line.
        if (poll(&p, 1, 10000) <= 0) return false;
        if (read(fd, &c, 1) != 1) return false;
        if (c == '\n') return true;
    }
    return false;
}

}  // namespace

BOOL AllocConsole() {
    std::lock_guard lock(consoleMutex);
    if (allocated || hasTerminal()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!HaveDisplay()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Opened without O_CLOEXEC because xterm must inherit this descriptor under the same number.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        SetLastError(errnoToWin32(errno));
        if (master >= 0) close(master);
        return FALSE;
    }
    const std::string slaveName = ptsname(master);
    const std::string tail = slaveName.substr(slaveName.rfind('/') + 1);
    // For /dev/pts/5 and master descriptor 7 this gives "-S5/7".
    const std::string option = "-S" + tail + "/" + std::to_string(master);
    char* argv[] = {const_cast<char*>("xterm"), const_cast<char*>("-T"), const_cast<char*>("Console"),
                    const_cast<char*>(option.c_str()), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "xterm", nullptr, nullptr, argv, environ) != 0) {
        close(master);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Reaps xterm when it exits, so it doesn't stay a zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    close(master);  // xterm holds its own copy
    if (slave < 0 || !skipWindowIdLine(slave)) {
        if (slave >= 0) close(slave);
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Output still buffered belongs to the old descriptors, so it must go out before dup2 replaces
    // them.
    std::fflush(nullptr);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    close(slave);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    allocated = true;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace win
