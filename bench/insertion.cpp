// Insertion of the report into the results box: the worst text that the processor query can
// deliver (64 KiB of emoji in one line, or emoji between words) against the same number of plain
// ASCII bytes, each inserted as the window does it. Beside each, the control's own insertion of
// the same text (EM_REPLACESEL, one face, unwrapped) shows what the text costs the control
// whatever the window does. Every figure is the median (min-max) over the repetitions, and the
// ratios are to figures measured in the same run.
//   insertion [REPETITIONS] [BYTES]   default 5 repetitions of 65536 bytes

#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "results_box.h"
#include "win32/system_library.h"
#include "win32/wide_text.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string repeated(const std::string& piece, std::size_t bytes) {
    std::string text;
    while (text.size() + piece.size() <= bytes) {
        text += piece;
    }
    return text;
}

template <typename Insert> double milliseconds(HWND box, Insert insert) {
    SetWindowTextW(box, L"");
    const Clock::time_point start = Clock::now();
    insert();
    UpdateWindow(box); // and painted, as a user sees it
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
    double median, min, max;
};

template <typename Insert> Spread spread(int repetitions, HWND box, Insert insert) {
    std::vector<double> values;
    for (int i = 0; i < repetitions; ++i) {
        values.push_back(milliseconds(box, insert));
    }
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

} // namespace

int main(int argc, char** argv) {
    win32::load_libraries_from_system_directory_only();
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::size_t bytes = argc > 2 ? static_cast<std::size_t>(std::atoll(argv[2])) : 65536;
    const win32::Module rich_edit = win32::load_system_library(results_box_library);
    const HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    const HWND box = create_results_box(parent, 1, RECT{0, 0, 540, 220}, 96, RGB(18, 18, 18),
                                        RGB(220, 220, 220));
    ShowWindow(parent, SW_SHOWNOACTIVATE); // painting is part of the cost

    struct Case {
        const char* name;
        std::string text;
    };
    const std::string prefix = "CPU: 13th ";
    const std::size_t room = bytes - prefix.size();
    const Case cases[] = {
        {"plain ASCII, one line", prefix + repeated("x", room)},
        {"emoji, one line", prefix + repeated("\U0001F50A", room)},
        {"emoji between words", prefix + repeated("ab \U0001F50A ", room)},
        {"emoji and letters, no space", prefix + repeated("\U0001F50Aa", room)},
        {"plain ASCII, 64-byte lines", prefix + repeated(std::string(62, 'x') + "\r\n", room)},
    };
    const auto window_insertion = [&](const std::string& text) {
        return [&box, &text] {
            insert_results_at_start(box, text);
        };
    };
    const auto control_insertion = [&](const std::wstring& text) {
        return [&box, &text] {
            SendMessageW(box, EM_SETTARGETDEVICE, 0, 1);
            SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        };
    };
    spread(1, box, window_insertion(cases[0].text)); // warm-up

    std::printf("%-27s %6s  %-24s %-11s %-24s %s\n", "text", "bytes", "window ms", "/ plain",
                "control alone ms", "window / control");
    double plain = 0;
    for (const Case& c : cases) {
        const std::wstring wide = win32::to_wide(c.text);
        const Spread window = spread(repetitions, box, window_insertion(c.text));
        const Spread control = spread(repetitions, box, control_insertion(wide));
        if (plain == 0) {
            plain = window.median;
        }
        char window_text[64];
        char control_text[64];
        std::snprintf(window_text, sizeof window_text, "%.1f (%.1f-%.1f)", window.median,
                      window.min, window.max);
        std::snprintf(control_text, sizeof control_text, "%.1f (%.1f-%.1f)", control.median,
                      control.min, control.max);
        std::printf("%-27s %6zu  %-24s %-11.2f %-24s %.2f\n", c.name, c.text.size(), window_text,
                    window.median / plain, control_text, window.median / control.median);
    }
    DestroyWindow(parent);
    return 0;
}
