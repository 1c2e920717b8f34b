// The speaker measurement's window: the program's entry and its message loop.

#include <windows.h>

#include <exception>
#include <string>

#include "appearance.h"
#include "speaker_sync_window.h"
#include "system_palette.h"
#include "win32/system_library.h"
#include "win32/wide_text.h"

namespace {

constexpr const wchar_t* program_name = L"Talvor Speaker Sync";
constexpr const wchar_t* unexplained_failure = L"The window could not be built.";

int show_until_closed(HINSTANCE instance, int show_command) {
    appearance::set_appearance_mode(appearance::Mode::dark);
    appearance::set_default_color_theme("green");
    TalvorSpeakerSync window(instance, system_palette);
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

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    // Before anything else can load a DLL: none from the download folder.
    win32::load_libraries_from_system_directory_only();
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    try {
        return show_until_closed(instance, show_command);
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
