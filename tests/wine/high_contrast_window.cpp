// The window as a user with one of Windows' High Contrast themes sees it, for screenshots: Wine
// cannot switch High Contrast on, so this program hands the window the theme's system colours.
// "High Contrast Black" by default, "High Contrast White" with the argument "white". Runs until
// the window is closed.

#include <windows.h>

#include <cstring>

#include "appearance.h"
#include "start_up.h"
#include "talvor_checker.h"
#include "win32/system_library.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int show_command) {
    win32::load_libraries_from_system_directory_only();
    // Window, window text, button face, button text, highlight, highlight text, grey text.
    const appearance::SystemColours high_contrast_black{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF,
                                                        0x1AEBFF, 0x000000, 0x3FF23F};
    const appearance::SystemColours high_contrast_white{0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000,
                                                        0x37006E, 0xFFFFFF, 0x600000};
    const bool white = arguments != nullptr && std::strcmp(arguments, "white") == 0;
    TalvorProChecker checker(instance, appearance::high_contrast_palette(
                                           white ? high_contrast_white : high_contrast_black));
    return show_until_closed(checker, show_command);
}
