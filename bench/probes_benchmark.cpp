// The probes against their baselines, run under Wine by scripts/bench.sh:
// - the audio survey, run once against 3 sinks and once against 100, to see how it grows, and
//   the survey of every device in detail (--devices) against it;
// - the processor query against a bare CreateProcess-and-wait of the same command line, with a
//   powershell.cmd fixture that exits at once.

#include <benchmark/benchmark.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "diagnostics/probes.h"
#include "diagnostics/processor_name.h"
#include "win32/wide_text.h"

namespace {

void survey_audio(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(diagnostics::survey_audio());
    }
}
BENCHMARK(survey_audio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What --devices adds to a run: every endpoint in detail, with a loopback stream opened on each
// output.
void survey_audio_devices(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(diagnostics::survey_audio_devices());
    }
}
BENCHMARK(survey_audio_devices)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Puts a powershell.cmd that exits at once first on PATH, for as long as the program runs.
void install_quick_fixture() {
    static const bool installed = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("talvor-bench-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "powershell.cmd", std::ios::binary) << "@echo Bench CPU\r\n";
        wchar_t path[32767];
        const DWORD length = GetEnvironmentVariableW(L"PATH", path, 32767);
        SetEnvironmentVariableW(L"PATH",
                                (folder.wstring() + L";" + std::wstring(path, length)).c_str());
        return true;
    }();
    (void)installed;
}

void processor_query(benchmark::State& state) {
    install_quick_fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(diagnostics::get_cpu_name());
    }
}
BENCHMARK(processor_query)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The least any query can cost: start the same command line, wait for it, nothing else.
void bare_create_process(benchmark::State& state) {
    install_quick_fixture();
    wchar_t system[MAX_PATH];
    const std::wstring shell =
        std::wstring(system, GetSystemDirectoryW(system, MAX_PATH)) + L"\\cmd.exe";
    const std::wstring command =
        L"\"" + shell + L"\" /d /s /c \"" + win32::to_wide(diagnostics::processor_query) + L"\"";
    for (auto _ : state) {
        std::wstring arguments = command;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(shell.c_str(), arguments.data(), nullptr, nullptr, FALSE,
                            CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started)) {
            state.SkipWithError("CreateProcess failed");
            break;
        }
        WaitForSingleObject(started.hProcess, INFINITE);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
}
BENCHMARK(bare_create_process)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
