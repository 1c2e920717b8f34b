// The probes against their baselines, run under Wine by bench/probes.sh:
// - the audio survey, against 3 sinks and against 100, to see how it grows, and the survey of
//   every device in detail (--devices) against it;
// - the processor query against a bare CreateProcess-and-wait of the same command line, with a
//   powershell.cmd fixture that exits at once.
// Each benchmark warms up first and is repeated; the script reads the median, min and max.
//   probes_benchmark --cold=survey_audio|survey_audio_devices
// instead times the first call of this process alone, which is what one run of talvor-report
// pays, and prints it in milliseconds.

#include <benchmark/benchmark.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/probes.h"
#include "diagnostics/processor_name.h"
#include "win32/wide_text.h"

namespace {

constexpr int repetitions = 7;

// Warm-up, repetitions and the spread that the script reports, alike for every benchmark.
void repeat_with_spread(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)
        ->MinWarmUpTime(0.5)
        ->MinTime(0.5)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("min",
                            [](const std::vector<double>& v) {
                                return *std::min_element(v.begin(), v.end());
                            })
        ->ComputeStatistics("max", [](const std::vector<double>& v) {
            return *std::max_element(v.begin(), v.end());
        });
}

void survey_audio(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(diagnostics::survey_audio());
    }
}
BENCHMARK(survey_audio)->Apply(repeat_with_spread);

// What --devices adds to a run: every endpoint in detail, with a loopback stream opened on each
// output.
void survey_audio_devices(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(diagnostics::survey_audio_devices());
    }
}
BENCHMARK(survey_audio_devices)->Apply(repeat_with_spread);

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
BENCHMARK(processor_query)->Apply(repeat_with_spread);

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
BENCHMARK(bare_create_process)->Apply(repeat_with_spread);

// Milliseconds that the first call of `probe` in this process takes.
template <typename Probe> double time_first_call(Probe probe) {
    const auto started = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(probe());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--cold=", 7) == 0) {
        const std::string probe = argv[1] + 7;
        if (probe == "survey_audio") {
            std::printf("%.3f\n", time_first_call([] { return diagnostics::survey_audio(); }));
        } else if (probe == "survey_audio_devices") {
            std::printf("%.3f\n",
                        time_first_call([] { return diagnostics::survey_audio_devices(); }));
        } else {
            std::fprintf(stderr, "unknown probe: %s\n", probe.c_str());
            return 2;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
