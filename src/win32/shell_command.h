#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace win32 {

struct ShellResult {
    bool timed_out = false;  // ended at the time limit
    bool overflowed = false; // ended for printing more than the output limit
    bool cancelled = false;  // ended because `cancel` was set
    DWORD exit_code = 0;
    std::string output; // standard output, as raw bytes
};

// Hands command_line to the system's cmd.exe and waits for it, capturing its standard output.
// The shell and everything it starts run in a job that is ended when the call returns, so past
// time_limit (timed_out), past output_limit bytes of output (overflowed) or on any other path
// nothing is left running. Where `cancel` is given, setting it from another thread ends the
// command within about 50 ms (cancelled), so that a window can stop or close without waiting
// for it. Inside someone else's job that allows no nesting and no breakaway, the shell runs
// without a job and it alone is ended on those paths. Throws Failure when the shell cannot be
// started, or when waiting for it or reading its output fails.
ShellResult run_shell_command(std::wstring_view command_line, std::chrono::milliseconds time_limit,
                              std::size_t output_limit, const std::atomic<bool>* cancel = nullptr);

} // namespace win32
