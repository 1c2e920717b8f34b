#pragma once

#include <windows.h>

#include <string_view>

// Puts text on the clipboard as Unicode text, for the owner window; false where the clipboard
// could not be opened or the memory not had (GetLastError says why).
bool copy_to_clipboard(HWND owner, std::wstring_view text);
