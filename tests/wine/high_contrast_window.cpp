// The window as a user with Windows' "High Contrast Black" theme sees it, for screenshots: Wine
// cannot switch High Contrast on, so this program hands the window the theme's system colours.
// Runs until the window is closed.

#include <windows.h>

#include "appearance.h"
#include "start_up.h"
#include "talvor_checker.h"
#include "win32/system_library.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    win32::load_libraries_from_system_directory_only();
    const appearance::SystemColours high_contrast_black{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF,
                                                        0x1AEBFF, 0x000000, 0x3FF23F};
    TalvorProChecker checker(instance, appearance::high_contrast_palette(high_contrast_black));
    return show_until_closed(checker, show_command);
}
