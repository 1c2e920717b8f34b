// The program's entry: the window and its message loop.

#include <windows.h>

#include "start_up.h"
#include "win32/system_library.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    // Before anything else can load a DLL: none from the download folder.
    win32::load_libraries_from_system_directory_only();
    return run_talvor_checker(instance, show_command);
}
