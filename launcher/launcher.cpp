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
 *   changes it. The interpreter then never learns its standard-library
 *   folder, which names the source files of the modules it keeps frozen
 *   inside itself: it is told the folder on that path once it runs, and the
 *   frozen modules it imported while it started get their __file__ as it
 *   would have given them (those imported later get theirs from it).
 *
 *   The interpreter reads no environment variable at start-up: the few the
 *   host honours (PYTHONHOME, PYTHONPATH, PYTHONDEBUG, PYTHONVERBOSE,
 *   PYTHONOPTIMIZE) are read here, the last three raising the levels set here
 *   as the interpreter would, and so are three that change nothing a program
 *   sees but where its compiled modules go (PYTHONPYCACHEPREFIX,
 *   PYTHONDONTWRITEBYTECODE) and whether text hashes alike in every run
 *   (PYTHONHASHSEED). The others (unbuffered output, warning options, the
 *   fault handler, the development mode, ...) have no effect, as the
 *   interpreter's options have none. Once it runs, the interpreter is shown as one that
 *   reads its environment: what Python's library reads while the program
 *   runs (the break-point hook's variable, say) is the program's, and child
 *   interpreters are not told to ignore theirs; subinterpreters, which copy
 *   the main interpreter's configuration, show the same.
 *
 *   The interpreter's small-object arenas come from keptArenas: an arena the
 *   interpreter gives back is kept, up to kKeptArenaBytes, and handed out
 *   again before a new mapping is made, so filling a view again after its
 *   items went costs no page faults. Kept arenas stay as they are: marking
 *   them free to the kernel (MADV_FREE) would make the first write to each of
 *   their pages cost nearly what a fault costs, on a virtual machine.
 *
 *   A thread other than the finalising one that asks for the interpreter lock
 *   once finalisation has begun is ended by the interpreter with pthread_exit,
 *   whose unwind cannot pass the native frames between the interpreter's and
 *   the thread's start: a call from Qt into Python runs inside destructors
 *   (implicitly noexcept) and Qt's own frames, and the interpreter may end the
 *   thread anywhere in the Python code such a call runs. The executable's own
 *   pthread_exit (the interpreter's calls bind to it) lets such a thread wait,
 *   lock-free, until the process ends instead; every other caller's thread
 *   ends as usual.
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

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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

/// The interpreter's reading of a level in the environment: a value that is
/// set and not empty raises the level to at least 1 and at least its number.
void raiseFromEnvironment(int* level, const char* name) {
    const char* value = getenv(name);
    if (!value || !*value) return;
    char* end;
    errno = 0;
    const long n = strtol(value, &end, 10);
    const int raised = *end || errno || n < 0 || n > INT_MAX ? 1 : int(n);
    if (*level < raised) *level = raised;
}

/// PYTHONHASHSEED as the interpreter reads it; a value it would refuse
/// (anything but "random" or a number up to 2^32 - 1) is not used.
void hashSeedFromEnvironment(PyConfig* config) {
    const char* value = getenv("PYTHONHASHSEED");
    if (!value || !*value || !strcmp(value, "random") || *value < '0' || *value > '9') return;
    char* end;
    errno = 0;
    const unsigned long long seed = strtoull(value, &end, 10);
    if (*end || errno || seed > 4294967295ULL) return;
    config->use_hash_seed = 1;
    config->hash_seed = static_cast<unsigned long>(seed);
}

// Run once the interpreter runs, with the folder as STDLIB: what its own
// start-up does for the frozen modules when it knows the folder.
const char kFrozenFiles[] = R"py(
import sys
sys._stdlib_dir = STDLIB
for module in list(sys.modules.values()):
    spec = getattr(module, "__spec__", None)
    state = getattr(spec, "loader_state", None)
    if spec is None or spec.origin != "frozen" or state is None or getattr(state, "filename", 1) is not None:
        continue
    ispkg = spec.submodule_search_locations is not None
    state.filename, pkgdir = spec.loader._resolve_filename(state.origname, spec.name, ispkg)
    if state.filename:
        module.__file__ = state.filename
    if ispkg and pkgdir:
        spec.submodule_search_locations.insert(0, pkgdir)
)py";

/// Names the standard library's folder to the running interpreter (see the
/// overview); a failure leaves the frozen modules without files, as before.
void nameStandardLibrary(const std::string& folder) {
    PyObject* globals = PyDict_New();
    PyObject* name = globals ? PyUnicode_DecodeFSDefault(folder.c_str()) : nullptr;
    if (name && PyDict_SetItemString(globals, "STDLIB", name) == 0 &&
        PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()) == 0) {
        Py_XDECREF(PyRun_String(kFrozenFiles, Py_file_input, globals, globals));
    }
    Py_XDECREF(name);
    Py_XDECREF(globals);
    PyErr_Clear();
}

/// sys.flags.ignore_environment, and the interpreter's own reading of it at
/// run time, as for an interpreter that reads its environment; so too for
/// every interpreter made later in the process, whose configuration (and so
/// whose sys.flags) is copied from the main one's.
void showEnvironmentRead() {
    constexpr Py_ssize_t kIgnoreEnvironment = 7;  // its place in sys.flags
    Py_IgnoreEnvironmentFlag = 0;
    const_cast<PyConfig*>(_PyInterpreterState_GetConfig(PyInterpreterState_Main()))->use_environment = 1;
    PyObject* flags = PySys_GetObject("flags");
    if (!flags || !PyTuple_Check(flags) || PyTuple_GET_SIZE(flags) <= kIgnoreEnvironment) return;
    PyObject* named = PyObject_GetAttrString(flags, "ignore_environment");
    if (named && named == PyTuple_GET_ITEM(flags, kIgnoreEnvironment)) {
        PyTuple_SET_ITEM(flags, kIgnoreEnvironment, PyLong_FromLong(0));
        Py_DECREF(named);  // the reference the tuple held
    }
    Py_XDECREF(named);
    PyErr_Clear();
}

}  // namespace

std::vector<std::string> computeSearchPath(const SearchPathInputs& in) {
    std::vector<std::string> path;
    path.push_back(in.cwd);
    if (in.pythonPath && *in.pythonPath)
        for (const auto& p : splitList(in.pythonPath)) path.push_back(absoluteFrom(in.cwd, p));
    path.push_back(executableArchive(in.executable));
    for (const auto& p : in.registryPaths) path.push_back(p);

    path.push_back(standardLibrary(in));
    path.push_back(standardLibrary(in, true) + "/lib-dynload");

    path.push_back(directoryOf(in.executable));
    return path;
}

std::string standardLibrary(const SearchPathInputs& in, bool platformPart) {
    std::string prefix = QTHOST_PYTHON_PREFIX;
    if (in.pythonHome && *in.pythonHome) {
        auto home = splitList(in.pythonHome);
        prefix = absoluteFrom(in.cwd, home[platformPart && home.size() > 1 ? 1 : 0]);
    }
    return prefix + "/lib/python" + std::to_string(PY_MAJOR_VERSION) + "." + std::to_string(PY_MINOR_VERSION);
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
    config.use_environment = 0;  // before the pre-initialisation below
    raiseFromEnvironment(&config.parser_debug, "PYTHONDEBUG");
    raiseFromEnvironment(&config.verbose, "PYTHONVERBOSE");
    raiseFromEnvironment(&config.optimization_level, "PYTHONOPTIMIZE");
    hashSeedFromEnvironment(&config);
    if (const char* v = getenv("PYTHONDONTWRITEBYTECODE"); v && *v) config.write_bytecode = 0;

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

    const char* home = getenv("PYTHONHOME");
    if (home && *home) {
        status = PyConfig_SetBytesString(&config, &config.home, home);
        if (PyStatus_Exception(status)) failStartup(&config, status);
    }
    if (const char* cache = getenv("PYTHONPYCACHEPREFIX"); cache && *cache) {
        status = PyConfig_SetBytesString(&config, &config.pycache_prefix, cache);
        if (PyStatus_Exception(status)) failStartup(&config, status);
    }

    SearchPathInputs inputs{currentDirectory(), exe, getenv("PYTHONPATH"), home, registryPythonPath()};
    for (const auto& entry : computeSearchPath(inputs)) {
        if (!appendDecoded(&config.module_search_paths, entry)) failStartup(&config, PyStatus_NoMemory());
    }
    config.module_search_paths_set = 1;

    if (!registerBuiltinModules()) failStartup(&config, PyStatus_NoMemory());

    status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) Py_ExitStatusException(status);
    showEnvironmentRead();
    nameStandardLibrary(standardLibrary(inputs));

    PyCompilerFlags flags = _PyCompilerFlags_INIT;
    const int exitCode = PyRun_SimpleStringFlags(kBootLine, &flags) == 0 ? 0 : 1;
    Py_FinalizeEx();
    return exitCode;
}

}  // namespace qthost

// Whether the code at `address` is the interpreter's.
static bool inInterpreter(const void* address) {
    Dl_info at, python;
    return dladdr(address, &at) && dladdr(reinterpret_cast<const void*>(&Py_IsInitialized), &python) &&
           at.dli_fbase == python.dli_fbase;
}

// See the overview: a thread the finalising interpreter ends waits instead.
extern "C" [[noreturn]] void pthread_exit(void* value) {
    if (_Py_IsFinalizing() && inInterpreter(__builtin_return_address(0)))
        for (;;) pause();
    using Exit = void (*)(void*);
    static const Exit next = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "pthread_exit"));
    next(value);
    __builtin_unreachable();
}
