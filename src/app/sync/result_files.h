#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// The files that a result goes to: the one the person saves, and the copy kept for them as soon
// as it is made, so that a crash, a closed window or a failed Save… loses nothing.

// Writes the text to the file, replacing it; the system's reason where it cannot.
std::optional<std::string> write_file(const std::wstring& path, std::string_view text);

// Where the last result is kept for its user: in the user's own local application data, which
// roams nowhere. Empty where Windows names no such folder.
std::wstring kept_result_path();

// Keeps the result's JSON there. Best effort: the result is on the screen, and Save… and Copy
// still work.
void keep_result_file(std::string_view json);

// Whether a result is kept.
bool result_kept();

// The kept result and when it was written, in local time; none where there is none, or it
// cannot be read, or it is larger than any result.
struct KeptResult {
    std::string json;
    SYSTEMTIME written{};
};
std::optional<KeptResult> read_kept_result();
