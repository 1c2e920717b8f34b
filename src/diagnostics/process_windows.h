#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>

namespace diagnostics {

struct ShellResult {
    bool timed_out = false;
    DWORD exit_code = 0;
    std::string output; // standard output, as raw bytes
};

// Hands command_line to the system's cmd.exe and waits for it, capturing its standard output.
// The shell and everything it starts run in a job that is ended when the call returns, so past
// time_limit (timed_out) or on any other path nothing is left running. Throws ProbeError when
// the shell cannot be started.
ShellResult run_shell_command(std::wstring_view command_line, std::chrono::milliseconds time_limit);

} // namespace diagnostics
