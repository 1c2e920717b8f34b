#pragma once

#include <windows.h>

#include <functional>

// Runs a window program's start-up and message loop. A window that cannot be built throws; there
// is no window to tell it in, so the reason goes to a message box, titled with the program's
// name, that waits for the user, and the exit code is 1.
int run_or_report_failure(const wchar_t* program_name, const std::function<int()>& run);
