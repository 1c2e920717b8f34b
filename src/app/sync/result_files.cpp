/*
 * Writes result texts to files and looks after the one copy kept for the user. Keeping, checking
 * and reading all take their path from kept_result_path, and each gives up quietly where that is
 * empty. Reading takes the whole file or nothing: a copy that is too large, cut short or without a
 * usable time counts as none.
 */
#include "result_files.h"

#include "win32/failure.h"
#include "win32/owners.h"

namespace {

// Far more than the JSON of 64 speakers with the machine's report; a larger file is not ours.
constexpr LONGLONG largest_kept_bytes = 4 * 1024 * 1024;

} // namespace

std::optional<std::string> write_file(const std::wstring& path, std::string_view text) {
    // Replaces what the file held, and shares it with nobody while it is written.
    const win32::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // Taken at once, before another call can change the thread's last error.
        const DWORD error = GetLastError();
        std::string failure = win32::describe_last_error("It could not be opened");
        // Controlled folder access (ransomware protection) refuses programs it does not know
        // with "access denied", in Documents and Desktop too, and tells only in a notification.
        if (error == ERROR_ACCESS_DENIED) {
            failure += ". Where Windows Security's Controlled folder access is on, it keeps "
                       "programs it does not know from saving in protected folders such as "
                       "Documents and Desktop: save in another folder (such as Downloads), or "
                       "allow talvor-sync.exe in Windows Security > Virus & threat protection > "
                       "Ransomware protection > Allow an app through Controlled folder access";
        }
        return failure;
    }
    DWORD written = 0;
    // Fewer bytes written than asked for counts as a failure too, even where the call itself
    // succeeds.
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
        return win32::describe_last_error("It could not be written");
    }
    return std::nullopt;
}

std::wstring kept_result_path() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH);
    // On success the length leaves out the ending null. Where the buffer is too small, it is the
    // size needed and the buffer holds no usable path, so MAX_PATH or more is refused; 0 means
    // that the variable is missing or empty.
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return std::wstring(folder) + L"\\Talvor\\last-speaker-sync.json";
}

void keep_result_file(std::string_view json) {
    const std::wstring path = kept_result_path();
    if (path.empty()) {
        return;
    }
    // Creates the folder that holds the file, the path up to its last backslash. It fails where
    // the folder exists already, which does no harm, so the outcome is not looked at.
    CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
    write_file(path, json);
}

bool result_kept() {
    const std::wstring path = kept_result_path();
    // Looks only at whether the path exists; read_kept_result may still find the file unreadable
    // or too large.
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<KeptResult> read_kept_result() {
    const std::wstring path = kept_result_path();
    if (path.empty()) {
        return std::nullopt;
    }
    const win32::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    FILETIME written{};
    // The size is checked before the buffer is made, so that a foreign file cannot claim much
    // memory; the limit also lets the size fit the DWORD that ReadFile takes.
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > largest_kept_bytes ||
        !GetFileTime(file.get(), nullptr, nullptr, &written)) {
        return std::nullopt;
    }
    KeptResult kept;
    kept.json.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    FILETIME local{};
    if (!ReadFile(file.get(), kept.json.data(), static_cast<DWORD>(kept.json.size()), &read,
                  nullptr) ||
        read != kept.json.size() || !FileTimeToLocalFileTime(&written, &local) ||
        !FileTimeToSystemTime(&local, &kept.written)) {
        return std::nullopt;
    }
    return kept;
}
