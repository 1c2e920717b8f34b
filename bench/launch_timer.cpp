// Times window programs from process creation until their window is visible, from inside Wine
// (or Windows), in pairs launched back to back with the order alternating, and reads each one's
// peak working set once it has settled.
//   launch_timer PAIRS BASELINE_EXE PROGRAM_EXE
// Prints each pair, then the median (min-max) of each program's figures and of the per-pair
// ratios program / baseline.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "process_window.h"

namespace {

struct Launch {
    double milliseconds = 0;
    double peak_mib = 0;
};

double elapsed_ms(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

bool launch(const std::wstring& exe, Launch& result) {
    std::wstring command = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    LARGE_INTEGER begin;
    QueryPerformanceCounter(&begin);
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        std::fprintf(stderr, "cannot start %ls (error %lu)\n", exe.c_str(), GetLastError());
        return false;
    }
    CloseHandle(started.hThread);
    HWND window = nullptr;
    LARGE_INTEGER now = begin;
    while ((window = test_support::visible_window_of(started.dwProcessId)) == nullptr) {
        QueryPerformanceCounter(&now);
        if (elapsed_ms(begin, now) > 30000) {
            std::fprintf(stderr, "%ls showed no window within 30 s\n", exe.c_str());
            TerminateProcess(started.hProcess, 1);
            CloseHandle(started.hProcess);
            return false;
        }
        Sleep(1);
    }
    QueryPerformanceCounter(&now);
    result.milliseconds = elapsed_ms(begin, now);

    Sleep(1000); // settled: painted and idle
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(started.hProcess, &memory, sizeof memory)) {
        result.peak_mib = static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(started.hProcess, 5000) != WAIT_OBJECT_0) {
        TerminateProcess(started.hProcess, 1);
        WaitForSingleObject(started.hProcess, 5000);
    }
    CloseHandle(started.hProcess);
    return true;
}

struct Spread {
    double median;
    double min;
    double max;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void print(const char* what, const Spread& s, const char* unit) {
    std::printf("%-34s %9.2f %s (%.2f-%.2f)\n", what, s.median, unit, s.min, s.max);
}

std::wstring widen(const char* text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: launch_timer PAIRS BASELINE_EXE PROGRAM_EXE\n");
        return 2;
    }
    const int pairs = std::atoi(argv[1]);
    const std::wstring baseline = widen(argv[2]);
    const std::wstring program = widen(argv[3]);

    // One launch of each first, unmeasured: the files and libraries come into the caches.
    Launch warm;
    if (!launch(baseline, warm) || !launch(program, warm)) {
        return 1;
    }
    std::vector<double> base_times, program_times, time_ratios, base_peaks, program_peaks,
        peak_ratios;
    std::printf("pair  order             baseline ms  program ms  ratio   baseline MiB  program "
                "MiB  ratio\n");
    for (int pair = 0; pair < pairs; ++pair) {
        Launch base;
        Launch measured;
        const bool program_first = pair % 2 == 1;
        const bool ok = program_first ? launch(program, measured) && launch(baseline, base)
                                      : launch(baseline, base) && launch(program, measured);
        if (!ok) {
            return 1;
        }
        base_times.push_back(base.milliseconds);
        program_times.push_back(measured.milliseconds);
        time_ratios.push_back(measured.milliseconds / base.milliseconds);
        base_peaks.push_back(base.peak_mib);
        program_peaks.push_back(measured.peak_mib);
        peak_ratios.push_back(base.peak_mib > 0 ? measured.peak_mib / base.peak_mib : 0);
        std::printf("%4d  %-16s %12.1f %11.1f %6.2f %14.1f %12.1f %6.2f\n", pair + 1,
                    program_first ? "program first" : "baseline first", base.milliseconds,
                    measured.milliseconds, time_ratios.back(), base.peak_mib, measured.peak_mib,
                    peak_ratios.back());
    }
    std::printf("\nmedian (min-max) over %d pairs:\n", pairs);
    print("until visible, baseline", spread(base_times), "ms ");
    print("until visible, program", spread(program_times), "ms ");
    print("until visible, ratio per pair", spread(time_ratios), "   ");
    print("peak working set, baseline", spread(base_peaks), "MiB");
    print("peak working set, program", spread(program_peaks), "MiB");
    print("peak working set, ratio per pair", spread(peak_ratios), "   ");
    return 0;
}
