// The process's main routine: configures and starts the embedded interpreter,
// runs the application's main.main(sys.argv), finalises and returns the exit code.
#pragma once

#include <string>
#include <vector>

namespace qthost {

/// Runs the application; argv[0] is replaced by "-c" in place. Returns 0 or 1
/// (SystemExit ends the process inside the interpreter with its own status).
int launcher(int argc, char** argv);

/// The module search path in the host's order, for the given environment.
struct SearchPathInputs {
    std::string cwd;                         // absolute current directory
    std::string executable;                  // absolute path of the running executable
    const char* pythonPath;                  // PYTHONPATH or null
    const char* pythonHome;                  // PYTHONHOME or null
    std::vector<std::string> registryPaths;  // PythonPath values, per-user first
};
std::vector<std::string> computeSearchPath(const SearchPathInputs& in);

/// The interpreter's standard-library folder on that path (with
/// `platformPart`, the one of its compiled modules).
std::string standardLibrary(const SearchPathInputs& in, bool platformPart = false);

/// PythonPath values of the registry stores (per-user first, then
/// per-machine), read without loading the modules.
std::vector<std::string> registryPythonPath();

}  // namespace qthost
