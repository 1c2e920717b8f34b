/*
 * Gives the tests a controlled environment: temporary folders, files, environment variables and
 * child processes with captured output. Folders and variables are set up in constructors and put
 * back in destructors, so scopes that touch the same variable must end in reverse order. The
 * PowerShell fixture joins the two: it writes a script into its own folder, then points PATH at
 * it.
 */
#include "test_support.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace test_support {

TemporaryFolder::TemporaryFolder() {
    static unsigned serial = 0;
    // The process id separates concurrent test programs and the serial separates folders within
    // one: process 120 gets talvor-test-120-1, then talvor-test-120-2.
    path_ =
        std::filesystem::temp_directory_path() /
        ("talvor-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::filesystem::path program_folder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A length equal to the buffer size means the path was cut off, so the buffer doubles
        // (260, 520, ...) and the call repeats.
        if (length < buffer.size()) {
            return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    // The first call counts the terminator, the second does not: "abc" gives 4, then is trimmed to
    // 3.
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

ScopedVariable::ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    // Must be read before the variable is set. An empty value still reports size 1, so it is told
    // apart from an unset variable, which the destructor removes again.
    had_value_ = GetEnvironmentVariableW(name, nullptr, 0) != 0;
    old_value_ = variable(name);
    SetEnvironmentVariableW(name, value.c_str());
}

ScopedVariable::~ScopedVariable() {
    SetEnvironmentVariableW(name_.c_str(), had_value_ ? old_value_.c_str() : nullptr);
}

ProgramResult run_program(std::wstring command_line) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0)) {
        throw std::runtime_error("cannot create a pipe");
    }
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    const BOOL ok = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
    // The parent's copy of the write end must go before reading starts, or ReadFile would never
    // see the end of the pipe.
    CloseHandle(write);
    if (!ok) {
        CloseHandle(read);
        throw std::runtime_error("cannot start the program");
    }
    ProgramResult result;
    char buffer[4096];
    DWORD received = 0;
    // Drains the pipe before waiting for the exit, since a child blocked on a full pipe would
    // never finish.
    while (ReadFile(read, buffer, sizeof buffer, &received, nullptr) && received > 0) {
        result.output.append(buffer, received);
    }
    CloseHandle(read);
    WaitForSingleObject(started.hProcess, INFINITE);
    GetExitCodeProcess(started.hProcess, &result.exit_code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return result;
}

namespace {

std::wstring fixture_path(const std::filesystem::path& folder, const std::string& body,
                          bool keep_system_path) {
    write_file(folder / "powershell.cmd", "@echo off\r\n" + body);
    std::wstring path = folder.wstring();
    if (keep_system_path) {
        path += L";" + variable(L"PATH");
    }
    return path;
}

} // namespace

// folder_ is declared before path_, so it exists when the script is written, and PATH is restored
// before the folder is deleted.
PowerShellFixture::PowerShellFixture(const std::string& body, bool keep_system_path)
    : path_(L"PATH", fixture_path(folder_.path(), body, keep_system_path)) {}

} // namespace test_support
