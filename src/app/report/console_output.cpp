/*
 * Writes text to a standard handle in one of two ways, chosen by whether the handle is a console;
 * both first give it CR LF line ends.
 */
#include "console_output.h"

#include <string>

#include "win32/wide_text.h"
#include "line_ends.h"

bool write_text(DWORD standard_handle, std::string_view utf8) {
    const HANDLE handle = GetStdHandle(standard_handle);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const std::string text = with_crlf_line_ends(utf8);
    DWORD mode = 0;
    // This call fails for a file or pipe, which sends those to the byte loop below.
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = win32::to_wide(text);
        DWORD written = 0;
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != FALSE &&
               written == wide.size();
    }
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                       nullptr)) {
            return false;
        }
        // Without this, a write that takes nothing would be repeated forever.
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}
