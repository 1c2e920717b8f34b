#include "sync_start_up.h"

#include <exception>
#include <string>
#include <utility>

#include "appearance.h"
#include "win32/wide_text.h"

namespace {

constexpr const wchar_t* program_name = L"Talvor Speaker Sync";
constexpr const wchar_t* unexplained_failure = L"The window could not be built.";

int show_until_closed(HINSTANCE instance, int show_command,
                      TalvorSpeakerSync::PaletteSource palette_source) {
    TalvorSpeakerSync window(instance, std::move(palette_source));
    ShowWindow(window.window(), show_command);
    UpdateWindow(window.window());
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!window.handle_dialog_keys(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

void report_start_up_failure(const wchar_t* description) {
    MessageBoxW(nullptr, description, program_name, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace

int run_sync_window(HINSTANCE instance, int show_command,
                    TalvorSpeakerSync::PaletteSource palette_source) {
    // Libraries would ask about missing drives and files in system message boxes; the program
    // reports its failures itself.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    appearance::set_appearance_mode(appearance::Mode::dark);
    appearance::set_default_color_theme("green");
    try {
        return show_until_closed(instance, show_command, std::move(palette_source));
    } catch (const std::exception& failure) {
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
