#include "start_up.h"

#include "appearance.h"
#include "start_up_failure.h"
#include "system_palette.h"
#include "talvor_checker.h"

namespace {

constexpr const wchar_t* program_name = L"Talvor Pro Diagnostic";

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
    return run_or_report_failure(program_name,
                                 [&] { return show_window_until_closed(instance, show_command); });
}
