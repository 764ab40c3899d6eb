/*
 * Shell execution: programs started with posix_spawn, documents and URLs
 * handed to xdg-open. Nothing ever goes through a command interpreter.
 *
 * Overview
 *   ShellExecuteA with the verb "" or "open": an executable file (a path, or a
 *   bare name found on PATH) is started with its parameters split by the
 *   Windows command-line rules; anything else that exists, and any URL, goes
 *   to xdg-open. The result is the shell's code: above 32 on success (42),
 *   else 2 (file not found), 3 (path not found), 5 (access denied), 31 (no
 *   association) or 8 (out of memory).
 *
 * Life cycle
 *   The started process is not waited for; a detached thread reaps it. xdg-open
 *   is given two seconds to report a missing handler.
 */
#pragma once

#include <string>
#include <vector>

#include "winapi/base.h"

namespace win {

constexpr int SE_ERR_NOASSOC = 31;

/// `hwnd` and `show` are accepted and not used (the started program places its own windows).
int ShellExecuteA(int hwnd, const char* verb, const char* file, const char* parameters, const char* directory,
                  int show);

/// Splits a command line as the Windows run-time library does (quotes, backslashes before quotes).
std::vector<std::string> CommandLineToArgv(const std::string& line);

}  // namespace win
