// Times two programs in pairs launched back to back with the order alternating, from inside Wine
// (or Windows), and reads each one's peak working set.
//   launch_timer PAIRS BASELINE_EXE PROGRAM_EXE
//     window programs: from process creation until the window is visible, and until the first
//     paint is done (WaitForInputIdle: the program waits for input with nothing left to do)
//   launch_timer --console PAIRS BASELINE_EXE PROGRAM_EXE [ARGUMENT...]
//     console programs, run with the arguments and their output going nowhere: until they end
// Prints each pair, then for each figure the median of the per-pair ratios program / baseline
// with a 95 % bootstrap interval of that median, and min-max.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "process_window.h"

namespace {

// Result of one launch. A console launch leaves visible_ms at 0, and a peak_mib of 0 means that
// the counter could not be read.
struct Launch {
    double visible_ms = 0; // window programs
    double idle_ms = 0;    // window programs: first paint done; console programs: ended
    double peak_mib = 0;
};

// Converts a difference of performance counter ticks to milliseconds: 25,000 ticks at a frequency
// of 10,000,000 per second are 2.5 ms.
double elapsed_ms(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

double since(LARGE_INTEGER begin) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return elapsed_ms(begin, now);
}

// Returns 0 when the counters cannot be read; main looks for that value before it prints any
// memory summary.
double peak_mib(HANDLE process) {
    PROCESS_MEMORY_COUNTERS memory{};
    if (!GetProcessMemoryInfo(process, &memory, sizeof memory)) {
        return 0;
    }
    return static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Asks the window to close as a user would, and ends the process by force if it is still running
// after 5 seconds. The second wait lets it disappear before the next launch is timed.
void end_window_program(HANDLE process, HWND window) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
}

// Returns false if the program does not start or shows no window in time; the caller then gives up
// the whole run. Both times count from the same begin, so idle_ms includes visible_ms.
bool launch_window_program(const std::wstring& exe, Launch& result) {
    // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
    // into the command line, so it gets a modifiable string of its own.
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
    // Polls by process id, since the program gives no signal when its window appears. The sleep
    // leaves the processor to the program being timed, at the price of a resolution of about a
    // millisecond or coarser.
    while ((window = test_support::visible_window_of(started.dwProcessId)) == nullptr) {
        if (since(begin) > 30000) {
            std::fprintf(stderr, "%ls showed no window within 30 s\n", exe.c_str());
            TerminateProcess(started.hProcess, 1);
            CloseHandle(started.hProcess);
            return false;
        }
        Sleep(1);
    }
    result.visible_ms = since(begin);
    WaitForInputIdle(started.hProcess, 30000);
    result.idle_ms = since(begin);

    Sleep(300); // settled before the peak is read
    result.peak_mib = peak_mib(started.hProcess);
    end_window_program(started.hProcess, window);
    CloseHandle(started.hProcess);
    return true;
}

// Expects arguments to be empty or to begin with a space, as main builds it, because it is
// appended straight after the closing quote.
bool launch_console_program(const std::wstring& exe, const std::wstring& arguments,
                            Launch& result) {
    std::wstring command = L"\"" + exe + L"\"" + arguments;
    // The TRUE makes the NUL handle inheritable. Together with the TRUE for handle inheritance in
    // CreateProcessW, it lets the program write its output there.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE nowhere = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable,
                                       OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = nowhere;
    startup.hStdError = nowhere;
    PROCESS_INFORMATION started{};
    LARGE_INTEGER begin;
    QueryPerformanceCounter(&begin);
    const BOOL ok = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &started);
    // The started program holds its own inherited copy, so this one can be closed whether or not
    // the start succeeded.
    CloseHandle(nowhere);
    if (!ok) {
        std::fprintf(stderr, "cannot start %ls (error %lu)\n", exe.c_str(), GetLastError());
        return false;
    }
    CloseHandle(started.hThread);
    const bool ended = WaitForSingleObject(started.hProcess, 60000) == WAIT_OBJECT_0;
    // Read straight after the wait, before any message or memory query can add to the time.
    result.idle_ms = since(begin);
    if (!ended) {
        std::fprintf(stderr, "%ls did not end within 60 s\n", exe.c_str());
        TerminateProcess(started.hProcess, 1);
    }
    // The open process handle still refers to the process after it has ended, so the peak is asked
    // for before the handle is closed.
    result.peak_mib = peak_mib(started.hProcess);
    CloseHandle(started.hProcess);
    return ended;
}

struct Summary {
    double median;
    double low; // 95 % bootstrap interval of the median
    double high;
    double min;
    double max;
};

// Sorts its own copy, so the caller's values keep their pair order. With an even count it averages
// the middle two: 1, 2, 4, 9 gives 3. Needs at least one value.
double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Draws 2000 samples of the same size from the values, with repetition, and takes the median of
// each. The spread of those medians shows how far the median could move with other launches.
Summary summarise(const std::vector<double>& values) {
    // Percentile bootstrap with a fixed seed, so the same figures give the same interval.
    std::mt19937 random(20261215);
    // Both bounds are inclusive, hence the size minus one.
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    std::vector<double> medians;
    std::vector<double> sample(values.size());
    for (int round = 0; round < 2000; ++round) {
        for (double& value : sample) {
            value = values[pick(random)];
        }
        medians.push_back(median_of(sample));
    }
    std::sort(medians.begin(), medians.end());
    const auto [min, max] = std::minmax_element(values.begin(), values.end());
    // Of the 2000 sorted medians, 50 lie below index 50 and 50 above index 1949, which cuts 2.5 %
    // off each end.
    return {median_of(values), medians[50], medians[1949], *min, *max};
}

// The units passed in are padded to three characters, so that the intervals line up.
void print(const char* what, const std::vector<double>& values, const char* unit) {
    const Summary s = summarise(values);
    std::printf("%-36s %9.3f %s  (95%% CI %.3f-%.3f; min-max %.3f-%.3f)\n", what, s.median, unit,
                s.low, s.high, s.min, s.max);
}

// The first call only measures. With a length of -1 the size includes the terminating null, which
// the resize drops again: "abc" measures 4 and ends as 3 characters.
std::wstring widen(const char* text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}

// Index i stands for pair i in each vector, for the baseline and for the program alike; ratios
// relies on that.
struct Figures {
    std::vector<double> visible, idle, peak;
};

void add(Figures& figures, const Launch& launch) {
    figures.visible.push_back(launch.visible_ms);
    figures.idle.push_back(launch.idle_ms);
    figures.peak.push_back(launch.peak_mib);
}

// Divides pair by pair, so a disturbance that slows both launches of a pair largely cancels out:
// 120 ms against 100 ms gives 1.2. A baseline of 0 gives 0 instead of a division by zero. Both
// vectors must have the same length.
std::vector<double> ratios(const std::vector<double>& program, const std::vector<double>& base) {
    std::vector<double> result;
    for (std::size_t i = 0; i < program.size(); ++i) {
        result.push_back(base[i] > 0 ? program[i] / base[i] : 0);
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const bool console = argc > 1 && std::string(argv[1]) == "--console";
    // Index of PAIRS, which moves by one when --console comes before it.
    const int first = console ? 2 : 1;
    // Window mode takes exactly three values; console mode takes three or more, the rest being
    // passed on to both programs.
    if (argc < first + 3 || (!console && argc != first + 3)) {
        std::fprintf(stderr, "usage: launch_timer PAIRS BASELINE_EXE PROGRAM_EXE\n"
                             "       launch_timer --console PAIRS BASELINE_EXE PROGRAM_EXE "
                             "[ARGUMENT...]\n");
        return 2;
    }
    const int pairs = std::atoi(argv[first]);
    const std::wstring baseline = widen(argv[first + 1]);
    const std::wstring program = widen(argv[first + 2]);
    std::wstring arguments;
    for (int i = first + 3; i < argc; ++i) {
        arguments += L" " + widen(argv[i]);
    }
    const auto launch = [&](const std::wstring& exe, Launch& result) {
        return console ? launch_console_program(exe, arguments, result)
                       : launch_window_program(exe, result);
    };

    // One launch of each first, unmeasured: the files and libraries come into the caches.
    Launch warm;
    // The figures in warm are dropped. A program that cannot run is noticed here, before the table
    // begins.
    if (!launch(baseline, warm) || !launch(program, warm)) {
        return 1;
    }
    Figures base_figures, program_figures;
    const char* timed = console ? "until ended" : "until idle";
    std::printf("pair  order            %s ms: baseline program  ratio   peak MiB: baseline "
                "program  ratio\n",
                timed);
    for (int pair = 0; pair < pairs; ++pair) {
        Launch base;
        Launch measured;
        // Pairs 1, 3, 5 start with the baseline and pairs 2, 4, 6 with the program, so an
        // advantage of running second does not always go to the same one.
        const bool program_first = pair % 2 == 1;
        // The second launch is skipped if the first fails, and nothing of an incomplete pair is
        // added to the figures.
        const bool ok = program_first ? launch(program, measured) && launch(baseline, base)
                                      : launch(baseline, base) && launch(program, measured);
        if (!ok) {
            return 1;
        }
        add(base_figures, base);
        add(program_figures, measured);
        std::printf("%4d  %-15s %21.1f %7.1f %6.3f %18.2f %7.2f %6.3f\n", pair + 1,
                    program_first ? "program first" : "baseline first", base.idle_ms,
                    measured.idle_ms, measured.idle_ms / base.idle_ms, base.peak_mib,
                    measured.peak_mib, base.peak_mib > 0 ? measured.peak_mib / base.peak_mib : 0);
    }
    std::printf("\nmedian over %d pairs:\n", pairs);
    // Console launches never set visible_ms, so this section would hold only zeros for them.
    if (!console) {
        print("until visible, baseline", base_figures.visible, "ms ");
        print("until visible, program", program_figures.visible, "ms ");
        // This is the median of the per-pair ratios, which can differ from the ratio of the two
        // medians printed above it.
        print("until visible, ratio per pair",
              ratios(program_figures.visible, base_figures.visible), "   ");
    }
    std::printf("\n");
    print(console ? "until ended, baseline" : "until idle, baseline", base_figures.idle, "ms ");
    print(console ? "until ended, program" : "until idle, program", program_figures.idle, "ms ");
    print(console ? "until ended, ratio per pair" : "until idle, ratio per pair",
          ratios(program_figures.idle, base_figures.idle), "   ");
    std::printf("\n");
    const auto unread = [](double peak) {
        return peak <= 0;
    };
    // A single unread peak drops the whole memory section, since its 0 would pull down the medians
    // and ratios. The exit code stays 0 because the times are still valid.
    if (std::any_of(base_figures.peak.begin(), base_figures.peak.end(), unread) ||
        std::any_of(program_figures.peak.begin(), program_figures.peak.end(), unread)) {
        // Wine reads another process's counters from the host, where a process that has ended
        // may already be gone.
        std::printf("peak working set: not readable for every launch here\n");
        return 0;
    }
    print("peak working set, baseline", base_figures.peak, "MiB");
    print("peak working set, program", program_figures.peak, "MiB");
    print("peak working set, ratio per pair", ratios(program_figures.peak, base_figures.peak),
          "   ");
    return 0;
}
