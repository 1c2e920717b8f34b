#pragma once

#include <windows.h>

class TalvorProChecker;

// Start-up: the dark appearance and the "green" theme, the window, and the message loop until
// the window is closed. A window that cannot be built is reported in a message box that waits
// for the user. Returns the program's exit code.
int run_talvor_checker(HINSTANCE instance, int show_command);

// Shows the built window and delivers its messages, dialog keys first, until it is closed.
// Returns the quit message's exit code.
int show_until_closed(TalvorProChecker& checker, int show_command);
