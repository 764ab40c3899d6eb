/*
 * Launcher: the whole of the executable's own start-up and shut-down.
 *
 * Overview
 *   Configures the embedded interpreter (no site import, verbose 0, optimisation
 *   level at least 1, no command-line parsing), installs the built-in module
 *   table, sets sys.argv to "-c" followed by every process argument, runs the
 *   fixed boot line in __main__ and turns the outcome into the exit code.
 *
 * Implementation
 *   The module search path is computed here in the host's own order and handed
 *   to the interpreter as a finished list, so nothing of the interpreter's own
 *   path computation (which would look for landmarks beside the executable)
 *   changes it. The environment still raises the optimisation and verbosity
 *   levels, because the interpreter reads PYTHONOPTIMIZE and PYTHONVERBOSE on
 *   top of the values set here.
 *
 *   The interpreter's small-object arenas come from keptArenas: an arena the
 *   interpreter gives back is kept, up to kKeptArenaBytes, and handed out
 *   again before a new mapping is made, so filling a view again after its
 *   items went costs no page faults. Kept arenas stay as they are: marking
 *   them free to the kernel (MADV_FREE) would make the first write to each of
 *   their pages cost nearly what a fault costs, on a virtual machine.
 *
 * Life cycle
 *   Not started, running (from initialisation to finalisation), finalised.
 *   SystemExit escaping the boot line finalises inside the interpreter and ends
 *   the process with its status; otherwise finalisation happens here, once.
 *
 * Concurrency
 *   Runs on the process's main thread only, before and after the application.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "launcher/builtin_modules.h"
#include "launcher/launcher.h"

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef QTHOST_PYTHON_PREFIX
#define QTHOST_PYTHON_PREFIX "/usr"
#endif

namespace qthost {
namespace {

// Arenas given back and kept for reuse (see the overview). The interpreter
// calls these with its lock held, or before there is one.
constexpr size_t kKeptArenaBytes = size_t(64) << 20;
constexpr int kMaxKeptArenas = 256;
struct KeptArena {
    void* address;
    size_t size;
};
KeptArena keptArenas[kMaxKeptArenas];
int keptArenaCount = 0;
size_t keptArenaBytes = 0;

void* arenaAlloc(void*, size_t size) {
    for (int i = keptArenaCount - 1; i >= 0; --i) {
        if (keptArenas[i].size != size) continue;
        void* p = keptArenas[i].address;
        keptArenas[i] = keptArenas[--keptArenaCount];
        keptArenaBytes -= size;
        return p;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void arenaFree(void*, void* p, size_t size) {
    if (keptArenaCount < kMaxKeptArenas && keptArenaBytes + size <= kKeptArenaBytes) {
        keptArenas[keptArenaCount++] = {p, size};
        keptArenaBytes += size;
        return;
    }
    munmap(p, size);
}

const char kBootLine[] = "import sys; import main; main.main(sys.argv)\n";
char kFirstArgument[] = "-c";

std::string currentDirectory() {
    std::vector<char> buf(PATH_MAX);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return ".";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

std::string executablePath(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, size_t(n));
    char* resolved = realpath(argv0, nullptr);
    std::string result = resolved ? resolved : argv0;
    free(resolved);
    return result;
}

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string absoluteFrom(const std::string& cwd, const std::string& p) {
    if (p.empty()) return cwd;
    if (p[0] == '/') return p;
    return cwd == "/" ? "/" + p : cwd + "/" + p;
}

std::vector<std::string> splitList(const char* value) {
    std::vector<std::string> parts;
    if (!value) return parts;
    std::string s = value;
    size_t start = 0;
    for (;;) {
        size_t colon = s.find(':', start);
        parts.push_back(s.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return parts;
}

/// The archive named after the executable: its path with the extension (if
/// any) replaced by ".zip".
std::string executableArchive(const std::string& exe) {
    auto slash = exe.rfind('/');
    auto dot = exe.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        return exe.substr(0, dot) + ".zip";
    return exe + ".zip";
}

bool appendDecoded(PyWideStringList* list, const std::string& s) {
    wchar_t* w = Py_DecodeLocale(s.c_str(), nullptr);
    if (!w) return false;
    PyStatus status = PyWideStringList_Append(list, w);
    PyMem_RawFree(w);
    return !PyStatus_Exception(status);
}

[[noreturn]] void failStartup(PyConfig* config, PyStatus status) {
    PyConfig_Clear(config);
    Py_ExitStatusException(status);
}

}  // namespace

std::vector<std::string> computeSearchPath(const SearchPathInputs& in) {
    std::vector<std::string> path;
    path.push_back(in.cwd);
    if (in.pythonPath && *in.pythonPath)
        for (const auto& p : splitList(in.pythonPath)) path.push_back(absoluteFrom(in.cwd, p));
    path.push_back(executableArchive(in.executable));
    for (const auto& p : in.registryPaths) path.push_back(p);

    std::string prefix = QTHOST_PYTHON_PREFIX, execPrefix = QTHOST_PYTHON_PREFIX;
    if (in.pythonHome && *in.pythonHome) {
        auto home = splitList(in.pythonHome);
        prefix = absoluteFrom(in.cwd, home[0]);
        execPrefix = home.size() > 1 ? absoluteFrom(in.cwd, home[1]) : prefix;
    }
    const std::string version =
        "python" + std::to_string(PY_MAJOR_VERSION) + "." + std::to_string(PY_MINOR_VERSION);
    path.push_back(prefix + "/lib/" + version);
    path.push_back(execPrefix + "/lib/" + version + "/lib-dynload");

    path.push_back(directoryOf(in.executable));
    return path;
}

int launcher(int argc, char** argv) {
    // Before the interpreter makes its first arena.
    PyObjectArenaAllocator arenas = {nullptr, arenaAlloc, arenaFree};
    PyObject_SetArenaAllocator(&arenas);

    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.site_import = 0;
    config.verbose = 0;
    config.optimization_level = 1;
    config.parse_argv = 0;
    config.pathconfig_warnings = 0;

    const char* programName = argc > 0 ? argv[0] : "qthost";
    const std::string exe = executablePath(programName);

    // Setting the first string also pre-initialises the interpreter, after
    // which the locale decoder below is usable.
    PyStatus status = PyConfig_SetBytesString(&config, &config.program_name, programName);
    if (PyStatus_Exception(status)) failStartup(&config, status);
    status = PyConfig_SetBytesString(&config, &config.executable, exe.c_str());
    if (PyStatus_Exception(status)) failStartup(&config, status);

    char* emptyArgv[] = {kFirstArgument, nullptr};
    if (argc > 0) argv[0] = kFirstArgument;
    status = PyConfig_SetBytesArgv(&config, argc > 0 ? argc : 1, argc > 0 ? argv : emptyArgv);
    if (PyStatus_Exception(status)) failStartup(&config, status);

    SearchPathInputs inputs{currentDirectory(), exe, getenv("PYTHONPATH"), getenv("PYTHONHOME"),
                            registryPythonPath()};
    for (const auto& entry : computeSearchPath(inputs)) {
        if (!appendDecoded(&config.module_search_paths, entry)) failStartup(&config, PyStatus_NoMemory());
    }
    config.module_search_paths_set = 1;

    if (!registerBuiltinModules()) failStartup(&config, PyStatus_NoMemory());

    status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) Py_ExitStatusException(status);

    PyCompilerFlags flags = _PyCompilerFlags_INIT;
    const int exitCode = PyRun_SimpleStringFlags(kBootLine, &flags) == 0 ? 0 : 1;
    Py_FinalizeEx();
    return exitCode;
}

}  // namespace qthost
