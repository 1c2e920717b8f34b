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

// Core Audio's own codes (AUDCLNT_E_*) have no text in the system's message table, so a failed
// stream would say only "error 0x8889000F". These are the ones a person can act on.
std::string_view audio_client_message(HRESULT result) {
    switch (static_cast<unsigned long>(result)) {
    case 0x88890004: // AUDCLNT_E_DEVICE_INVALIDATED
        return "The device was unplugged, disabled or reconfigured.";
    case 0x88890008: // AUDCLNT_E_UNSUPPORTED_FORMAT
        return "The device does not accept its own sample format for shared use; in Sound "
               "settings, set its format to another one (such as 48000 Hz, 2 channels).";
    case 0x8889000A: // AUDCLNT_E_DEVICE_IN_USE
        return "Another program is using the device in exclusive mode.";
    case 0x8889000F: // AUDCLNT_E_ENDPOINT_CREATE_FAILED
        return "The device could not be opened; it may have been unplugged.";
    case 0x88890010: // AUDCLNT_E_SERVICE_NOT_RUNNING
        return "The Windows Audio service is not running.";
    case 0x88890026: // AUDCLNT_E_RESOURCES_INVALIDATED
        return "The device's resources were taken away; it may have been unplugged.";
    default:
        return {};
    }
}

} // namespace

std::string describe_failure(std::string_view what, HRESULT result) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length != 0 && buffer != nullptr) {
        message = to_utf8(trimmed(std::wstring_view(buffer, length)));
    }
    LocalFree(buffer);
    if (message.empty()) {
        message = audio_client_message(result);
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
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS) {
        return std::string(what) + "."; // the call failed without saying why
    }
    return describe_failure(what, HRESULT_FROM_WIN32(error));
}

} // namespace win32
