// The window as a user with one of Windows' High Contrast themes sees it, for screenshots: Wine
// cannot switch High Contrast on, so this program hands the window the theme's system colours.
// "High Contrast Black" by default, "High Contrast White" with the argument "white"; the speaker
// sync window instead of the checker's with "sync" (and "sync white"). Runs until the window is
// closed.

#include <windows.h>

#include <cstring>

#include "appearance.h"
#include "start_up.h"
#include "sync_start_up.h"
#include "talvor_checker.h"
#include "win32/system_library.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int show_command) {
    win32::load_libraries_from_system_directory_only();
    // Window, window text, button face, button text, highlight, highlight text, grey text.
    const appearance::SystemColours high_contrast_black{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF,
                                                        0x1AEBFF, 0x000000, 0x3FF23F};
    const appearance::SystemColours high_contrast_white{0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000,
                                                        0x37006E, 0xFFFFFF, 0x600000};
    const char* rest = arguments != nullptr ? arguments : "";
    const bool sync = std::strncmp(rest, "sync", 4) == 0;
    if (sync) {
        rest += rest[4] == ' ' ? 5 : 4;
    }
    const appearance::Palette palette = appearance::high_contrast_palette(
        std::strcmp(rest, "white") == 0 ? high_contrast_white : high_contrast_black);
    if (sync) {
        return run_sync_window(instance, show_command, [palette] { return palette; });
    }
    TalvorProChecker checker(instance, palette);
    return show_until_closed(checker, show_command);
}
