// The speaker measurement's window: the program's entry.

#include <windows.h>

#include "sync_start_up.h"
#include "system_palette.h"
#include "win32/system_library.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    // Before anything else can load a DLL: none from the download folder.
    win32::load_libraries_from_system_directory_only();
    return run_sync_window(instance, show_command, system_palette);
}
