#include "start_up.h"

#include <exception>
#include <string>

#include "appearance.h"
#include "system_palette.h"
#include "talvor_checker.h"
#include "win32/wide_text.h"

namespace {

constexpr const wchar_t* program_name = L"Talvor Pro Diagnostic";
constexpr const wchar_t* unexplained_failure = L"The window could not be built.";

void report_start_up_failure(const wchar_t* description) {
    MessageBoxW(nullptr, description, program_name, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

int show_window_until_closed(HINSTANCE instance, int show_command) {
    appearance::set_appearance_mode(appearance::Mode::dark);
    appearance::set_default_color_theme("green");

    TalvorProChecker checker(instance, system_palette);
    return show_until_closed(checker, show_command);
}

} // namespace

int show_until_closed(TalvorProChecker& checker, int show_command) {
    ShowWindow(checker.window(), show_command);
    UpdateWindow(checker.window());

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!checker.handle_dialog_keys(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

int run_talvor_checker(HINSTANCE instance, int show_command) {
    // Libraries would ask about missing drives and files in system message boxes; the program
    // reports its failures itself. Crashes still reach Windows' error reporting.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    try {
        return show_window_until_closed(instance, show_command);
    } catch (const std::exception& failure) {
        // Only a window that cannot be built gets here; there is no window to tell it in.
        std::wstring description;
        try {
            description = win32::to_wide(failure.what());
        } catch (...) {
        }
        report_start_up_failure(description.empty() ? unexplained_failure : description.c_str());
    } catch (...) {
        report_start_up_failure(unexplained_failure);
    }
    return 1;
}
