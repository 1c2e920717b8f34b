#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// A fresh folder under the temporary directory, removed with everything in it at the end.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& file, std::string_view bytes);

// The folder that holds the running test program (and the helpers built beside it).
std::filesystem::path program_folder();

// Sets an environment variable for this process and its children until the end of the scope.
class ScopedVariable {
  public:
    ScopedVariable(const wchar_t* name, const std::wstring& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    std::wstring name_;
    std::wstring old_value_;
    bool had_value_ = false;
};

std::wstring variable(const wchar_t* name);

// Runs a command line to its end with its standard output captured.
struct ProgramResult {
    DWORD exit_code = 0;
    std::string output;
};
ProgramResult run_program(std::wstring command_line);

// A powershell.cmd with this body (after "@echo off") first on PATH, or alone on it, for as long
// as the object lives: it plays the external command of the processor query.
class PowerShellFixture {
  public:
    explicit PowerShellFixture(const std::string& body, bool keep_system_path = true);

    const std::filesystem::path& folder() const { return folder_.path(); }

  private:
    TemporaryFolder folder_;
    ScopedVariable path_;
};

} // namespace test_support
