#pragma once

#include <windows.h>

#include <string_view>

// Writes UTF-8 text to a standard handle: as UTF-16 to a console, so emoji survive whatever its
// code page, and as UTF-8 bytes with CR LF line ends to a file or pipe. False, with the reason in
// GetLastError, when the handle is missing or the text could not be written whole.
bool write_text(DWORD standard_handle, std::string_view utf8);
