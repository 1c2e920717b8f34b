// The program's entry: the window and its message loop.

#include <windows.h>

#include <exception>

#include "diagnostics/wide_text_windows.h"
#include "talvor_checker.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    try {
        return run_talvor_checker(instance, show_command);
    } catch (const std::exception& failure) {
        // Only a window that cannot be built gets here; there is no window to tell it in.
        MessageBoxW(nullptr, diagnostics::to_wide(failure.what()).c_str(), L"Talvor Pro Diagnostic",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
}
