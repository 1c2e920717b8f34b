// Soak: many diagnostic runs in one process, and many clicks on the window's button, with the
// process's handles, GDI objects, windows and working set read along the way.
//   soak runs N     diagnostic runs, as the console program makes them
//   soak clicks N   clicks on the button of one window
// Prints the counters after runs 1, 10, 100, 500 and N, and the growth from run 10 to run N
// (the first runs load libraries and fill caches once).

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "appearance.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/probes.h"
#include "talvor_checker.h"
#include "win32/module_function.h"

namespace {

// One reading of the process. The -1 marks an unknown count, which the printing functions show as
// n/a instead of a number.
struct Counters {
    long handles = -1; // -1 where the system cannot tell
    long gdi_objects = -1;
    long windows = 0;
    double working_set_mib = 0;
};

// Counts this process's entries in the system's handle table: GetProcessHandleCount is not
// implemented everywhere (Wine returns 0).
long handle_count() {
    // The query's result is read by casting the buffer to Table, so the order and types of these
    // fields must match what the system writes.
    struct Entry {
        USHORT process_id;
        USHORT back_trace_index;
        UCHAR object_type;
        UCHAR attributes;
        USHORT value;
        PVOID object;
        ULONG granted_access;
    };
    // The array is declared with one element but stands for count entries that follow each other
    // in the buffer.
    struct Table {
        ULONG count;
        Entry entries[1];
    };
    using QueryFunction = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    // Looked up at run time and only on the first call; if the function is absent, the count is
    // reported as unknown.
    static const auto query = win32::module_function<QueryFunction>(GetModuleHandleW(L"ntdll.dll"),
                                                                    "NtQuerySystemInformation");
    if (query == nullptr) {
        return -1;
    }
    constexpr ULONG system_handle_information = 16;
    constexpr LONG length_mismatch = static_cast<LONG>(0xC0000004);
    std::vector<unsigned char> buffer(1 << 20);
    LONG status = length_mismatch;
    // The size needed is not known beforehand and can grow between calls, so the buffer starts at
    // 1 MiB and doubles until the table fits.
    while ((status = query(system_handle_information, buffer.data(),
                           static_cast<ULONG>(buffer.size()), nullptr)) == length_mismatch) {
        buffer.resize(buffer.size() * 2);
    }
    // Negative status values are errors, and the buffer then holds no table to count.
    if (status < 0) {
        return -1;
    }
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    const auto self = static_cast<USHORT>(GetCurrentProcessId());
    long count = 0;
    for (ULONG i = 0; i < table->count; ++i) {
        count += table->entries[i].process_id == self ? 1 : 0;
    }
    return count;
}

// Adds the window itself and its descendants to the long that total points to; EnumChildWindows
// also reaches the children of children. A window with six controls adds 7. Returning TRUE
// continues the enumeration.
BOOL CALLBACK count_window(HWND window, LPARAM total) {
    ++*reinterpret_cast<long*>(total);
    EnumChildWindows(
        window,
        [](HWND, LPARAM count) -> BOOL {
            ++*reinterpret_cast<long*>(count);
            return TRUE;
        },
        total);
    return TRUE;
}

Counters read_counters() {
    Counters counters;
    counters.handles = handle_count();
    // GetGuiResources returns 0 both for no objects and for a failure. Clearing the last error
    // first lets the next lines tell a true 0 from an unknown count.
    SetLastError(0);
    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    counters.gdi_objects = gdi == 0 && GetLastError() != 0 ? -1 : static_cast<long>(gdi);
    // Covers the windows of the calling thread, which is the one that creates the checker in main.
    EnumThreadWindows(GetCurrentThreadId(), count_window,
                      reinterpret_cast<LPARAM>(&counters.windows));
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
        counters.working_set_mib = static_cast<double>(memory.WorkingSetSize) / (1024.0 * 1024.0);
    }
    return counters;
}

void print_value(long value) {
    if (value < 0) {
        std::printf("%12s", "n/a");
    } else {
        std::printf("%12ld", value);
    }
}

void print_row(const char* label, const Counters& c) {
    std::printf("%-10s", label);
    print_value(c.handles);
    print_value(c.gdi_objects);
    print_value(c.windows);
    std::printf("%14.1f\n", c.working_set_mib);
}

// An unknown count on either side gives n/a, since a difference with -1 would look like real
// growth. Otherwise the sign is printed too: 120 to 123 shows +3.
void print_growth(const Counters& from, const Counters& to) {
    const auto growth = [](long a, long b) {
        if (a < 0 || b < 0) {
            std::printf("%12s", "n/a");
        } else {
            std::printf("%+12ld", b - a);
        }
    };
    std::printf("%-10s", "growth");
    growth(from.handles, to.handles);
    growth(from.gdi_objects, to.gdi_objects);
    growth(from.windows, to.windows);
    std::printf("%+14.1f   (run 10 to the last)\n", to.working_set_mib - from.working_set_mib);
}

// Handles what is waiting in the queue and returns as soon as it is empty, without blocking.
// WM_QUIT is removed but not acted on, so the soak goes on to its last run.
void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool clicks = argc == 3 && std::strcmp(argv[1], "clicks") == 0;
    if (argc != 3 || (!clicks && std::strcmp(argv[1], "runs") != 0)) {
        std::fprintf(stderr, "usage: soak runs|clicks N\n");
        return 2;
    }
    const long total = std::strtol(argv[2], nullptr, 10);

    // Stays empty for diagnostic runs. For clicks, the one window lives until main returns, so
    // growth between readings comes from the clicks and not from new windows.
    std::unique_ptr<TalvorProChecker> checker;
    if (clicks) {
        // The mode and theme are set before palette() is called for the constructor.
        appearance::set_appearance_mode(appearance::Mode::dark);
        appearance::set_default_color_theme("green");
        checker =
            std::make_unique<TalvorProChecker>(GetModuleHandleW(nullptr), appearance::palette());
        // Shows the window without activating it; pump then handles the first messages before the
        // clicks begin.
        ShowWindow(checker->window(), SW_SHOWNOACTIVATE);
        pump();
    }
    const HWND button =
        clicks ? GetDlgItem(checker->window(), TalvorProChecker::run_btn_id) : nullptr;

    std::printf("%s: %ld\n%-10s%12s%12s%12s%14s\n", clicks ? "button clicks" : "diagnostic runs",
                total, "after", "handles", "GDI objects", "windows", "working MiB");
    // Filled only when run 10 is reached, which is why the growth is printed only for a total of
    // at least 10.
    Counters at_ten;
    Counters last;
    long failures = 0;
    for (long run = 1; run <= total; ++run) {
        if (clicks) {
            // SendMessageW returns after the button has processed the click; pump then handles the
            // messages still queued, so they do not pile up from click to click.
            SendMessageW(button, BM_CLICK, 0, 0);
            pump();
        } else {
            try {
                diagnostics::run_diagnostic(diagnostics::get_exact_os());
            } catch (const std::exception&) {
                // A failed run is counted and the soak continues, so the counters also cover what
                // failures leave behind.
                ++failures;
            }
        }
        // One condition for all reading points, so a total of 10 or 100 prints its row once.
        if (run == 1 || run == 10 || run == 100 || run == 500 || run == total) {
            last = read_counters();
            print_row(std::to_string(run).c_str(), last);
            if (run == 10) {
                at_ten = last;
            }
        }
    }
    if (total >= 10) {
        print_growth(at_ten, last);
    }
    if (failures > 0) {
        std::printf("failed runs: %ld\n", failures);
    }
    // The exit code reflects failed runs only; growth of the counters is printed for the reader to
    // judge.
    return failures == 0 ? 0 : 1;
}
