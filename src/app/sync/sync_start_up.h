#pragma once

#include <windows.h>

#include "speaker_sync_window.h"

// Start-up: the dark appearance and the "green" theme, the window in the source's colours, and
// the message loop until it is closed. A window that cannot be built is reported in a message
// box. Returns the program's exit code.
int run_sync_window(HINSTANCE instance, int show_command,
                    TalvorSpeakerSync::PaletteSource palette_source);
