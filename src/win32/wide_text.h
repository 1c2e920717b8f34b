#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace win32 {

std::string to_utf8(std::wstring_view text);
std::wstring to_wide(std::string_view utf8);

// "<what>: <the system's message> (0x8007xxxx)" for a failed call.
std::string describe_failure(std::string_view what, HRESULT result);
std::string describe_last_error(std::string_view what);

} // namespace win32
