/*
 * Converts text between UTF-8 and the wide strings Windows calls take.
 */
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace win32 {

std::string to_utf8(std::wstring_view text);
std::wstring to_wide(std::string_view utf8);

} // namespace win32
