// Shell execution (see shell.h).
#include "winapi/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace win {
namespace {

constexpr int kShellSuccess = 42;

void reapLater(pid_t pid) {
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

int errnoToShell(int e) {
    switch (e) {
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EACCES:
        case EPERM: return 5;
        case ENOMEM: return 8;
        default: return SE_ERR_NOASSOC;
    }
}

/// Finds a bare program name on PATH, as the shell finds "notepad".
std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

bool isUrl(const std::string& s) {
    const std::size_t colon = s.find("://");
    if (colon == std::string::npos || colon == 0) return s.rfind("mailto:", 0) == 0;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isalnum((unsigned char)s[i]) && s[i] != '+' && s[i] != '-' && s[i] != '.') return false;
    return true;
}

int spawn(const std::string& program, const std::vector<std::string>& args, const char* directory,
          pid_t* pidOut) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (directory && *directory) posix_spawn_file_actions_addchdir_np(&actions, directory);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) *pidOut = pid;
    return rc;
}

}  // namespace

std::vector<std::string> CommandLineToArgv(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            std::size_t slashes = 0;
            while (i < n && line[i] == '\\') ++slashes, ++i;
            if (i < n && line[i] == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2) {
                    arg += '"';
                } else if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';  // "" inside quotes is a literal quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, '\\');
                if (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
            }
        }
        out.push_back(std::move(arg));
    }
    return out;
}

int ShellExecuteA(int, const char* verb, const char* file, const char* parameters, const char* directory,
                  int) {
    const std::string v = verb ? verb : "";
    if (!v.empty() && strcasecmp(v.c_str(), "open") != 0 && strcasecmp(v.c_str(), "explore") != 0) {
        SetLastError(1155);  // ERROR_NO_ASSOCIATION
        return SE_ERR_NOASSOC;
    }
    const std::string target = file ? file : "";
    if (target.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 2;
    }
    struct stat st {};
    if (directory && *directory && (stat(directory, &st) != 0 || !S_ISDIR(st.st_mode))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 3;
    }
    pid_t pid = 0;
    if (!isUrl(target)) {
        std::string program = target;
        if (target.find('/') == std::string::npos &&
            !(directory && *directory &&
              access((std::string(directory) + "/" + target).c_str(), F_OK) == 0)) {
            program = findOnPath(target);
            if (program.empty()) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return 2;
            }
        } else if (target[0] != '/' && directory && *directory) {
            program = std::string(directory) + "/" + target;
        }
        if (stat(program.c_str(), &st) != 0) {
            const int e = errno;
            SetLastError(e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
            return errnoToShell(e);
        }
        if (S_ISREG(st.st_mode) && access(program.c_str(), X_OK) == 0) {
            std::vector<std::string> args{program};
            for (auto& a : CommandLineToArgv(parameters ? parameters : "")) args.push_back(std::move(a));
            if (int rc = spawn(program, args, directory, &pid)) {
                SetLastError(rc == ENOEXEC ? 193 : rc == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
                return rc == ENOEXEC ? SE_ERR_NOASSOC : errnoToShell(rc);
            }
            reapLater(pid);
            SetLastError(ERROR_SUCCESS);
            return kShellSuccess;
        }
    }
    // A document, a folder or a URL: the desktop's handler opens it.
    const std::string opener = findOnPath("xdg-open");
    if (opener.empty() || spawn(opener, {opener, target}, directory, &pid) != 0) {
        SetLastError(1155);
        return SE_ERR_NOASSOC;
    }
    int status = 0;
    for (int waited = 0; waited < 200; ++waited) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            SetLastError(ok ? ERROR_SUCCESS : 1155);
            return ok ? kShellSuccess : SE_ERR_NOASSOC;
        }
        if (r < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reapLater(pid);  // the handler is still running: it was found
    SetLastError(ERROR_SUCCESS);
    return kShellSuccess;
}

}  // namespace win
