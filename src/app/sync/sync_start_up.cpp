/*
 * Sets what holds for the whole process, the error mode and the appearance, before the window is
 * built. The window then lives in show_until_closed for as long as the message loop runs, and its
 * exit code passes back through run_or_report_failure.
 */
#include "sync_start_up.h"

#include <utility>

#include "appearance.h"
#include "start_up_failure.h"

namespace {

constexpr const wchar_t* program_name = L"Talvor Speaker Sync";

int show_until_closed(HINSTANCE instance, int show_command,
                      TalvorSpeakerSync::PaletteSource palette_source) {
    TalvorSpeakerSync window(instance, std::move(palette_source));
    ShowWindow(window.window(), show_command);
    UpdateWindow(window.window());
    MSG message{};
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; the test ends the loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Keys handled as a dialog's are not dispatched again.
        if (!window.handle_dialog_keys(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

} // namespace

int run_sync_window(HINSTANCE instance, int show_command,
                    TalvorSpeakerSync::PaletteSource palette_source) {
    // Libraries would ask about missing drives and files in system message boxes; the program
    // reports its failures itself.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    appearance::set_appearance_mode(appearance::Mode::dark);
    appearance::set_default_color_theme("green");
    return run_or_report_failure(program_name, [&] {
        return show_until_closed(instance, show_command, std::move(palette_source));
    });
}
