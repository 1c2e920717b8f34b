#include "win32/wide_text.h"

#include <cstdio>

#include "diagnostics/utf8.h"

namespace win32 {

std::string to_utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                        nullptr, nullptr);
    return result;
}

std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(),
                        size);
    return result;
}

std::string describe_failure(std::string_view what, HRESULT result) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length != 0 && buffer != nullptr) {
        message =
            std::string(diagnostics::trim_white_space(to_utf8(std::wstring_view(buffer, length))));
    }
    LocalFree(buffer);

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
