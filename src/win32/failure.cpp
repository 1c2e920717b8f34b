/*
 * Builds the sentence for a failed call from the caller's words, the system's message and the code
 * in hexadecimal. Last errors are converted to an HRESULT first, so both kinds take the same path.
 */
#include "win32/failure.h"

#include <cstdio>
#include <cwctype>

#include "win32/wide_text.h"

namespace win32 {

namespace {

// The system's messages end in a line break, and some begin or end with spaces.
std::wstring_view trimmed(std::wstring_view text) {
    while (!text.empty() && std::iswspace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::iswspace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::string describe_failure(std::string_view what, HRESULT result,
                             std::string_view unlisted_message) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer and stores its address in `buffer`, hence the cast. Inserts
    // are ignored because no arguments are passed for a message's %1.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length != 0 && buffer != nullptr) {
        message = to_utf8(trimmed(std::wstring_view(buffer, length)));
    }
    // Freed only after the text was copied out; null, left by a failed lookup, is harmless here.
    LocalFree(buffer);
    if (message.empty()) {
        message = unlisted_message;
    }

    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    std::string text(what);
    text += ": ";
    if (message.empty()) {
        text += "error ";
        text += code;
    } else {
        text += message + " (" + code + ")";
    }
    return text;
}

std::string describe_last_error(std::string_view what) {
    // Read before anything else, since a later system call could overwrite it.
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS) {
        return std::string(what) + "."; // the call failed without saying why
    }
    // Error 5, for example, becomes 0x80070005.
    return describe_failure(what, HRESULT_FROM_WIN32(error));
}

} // namespace win32
