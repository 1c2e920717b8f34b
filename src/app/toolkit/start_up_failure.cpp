/*
 * Passes the callback's return value through, or turns an exception that escapes it into an error
 * box and exit code 1. The box has no owner window.
 */
#include "start_up_failure.h"

#include <exception>
#include <string>

#include "win32/wide_text.h"

namespace {

constexpr const wchar_t* unexplained_failure = L"The window could not be built.";

void report(const wchar_t* program_name, const wchar_t* description) {
    MessageBoxW(nullptr, description, program_name, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace

int run_or_report_failure(const wchar_t* program_name, const std::function<int()>& run) {
    try {
        return run();
    } catch (const std::exception& failure) {
        std::wstring description;
        // The conversion can itself throw; description then stays empty and the general text is
        // shown instead.
        try {
            description = win32::to_wide(failure.what());
        } catch (...) {
        }
        report(program_name, description.empty() ? unexplained_failure : description.c_str());
    } catch (...) {
        report(program_name, unexplained_failure);
    }
    return 1;
}
