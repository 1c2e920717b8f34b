/*
 * Draws a line of mixed text and emoji by cutting it into runs, shaping each run in its own font
 * and drawing the runs side by side on one baseline. The whole line is shaped before anything is
 * drawn, because centring needs the total width. The code point helpers also serve the results
 * box, which switches fonts at the same boundaries.
 */
#include "emoji_text.h"

#include <usp10.h>

#include <vector>

#include "win32/failure.h"
#include "win32/owners.h"
#include "win32/run_time_functions.h"

// The index must lie inside the text; loops advance by the units reported here. A high surrogate
// at the very end counts as one unit and is returned as it is. For example, 0xD83D 0xDE00 gives
// 0x10000 + 0xF400 + 0x200 = 0x1F600 and 2 units.
char32_t code_point_at(std::wstring_view text, std::size_t index, std::size_t& units) {
    const char32_t unit = text[index];
    if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < text.size()) {
        units = 2;
        return 0x10000 + ((unit - 0xD800) << 10) + (text[index + 1] - 0xDC00);
    }
    units = 1;
    return unit;
}

bool is_emoji(char32_t cp) {
    return (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF) ||
           (cp >= 0x1F000 && cp <= 0x1FAFF);
}

namespace {

struct Run {
    std::wstring_view text;
    bool emoji;
};

// Splits UTF-16 text into runs of emoji and of other text. Variation selectors only ask for the
// emoji presentation that the emoji font gives anyway, so they are left out of the drawing.
std::vector<Run> split_runs(std::wstring_view text) {
    std::vector<Run> runs;
    std::size_t start = 0;
    bool start_emoji = false;
    // Reads start and start_emoji as they are at the call, so it must run before either is moved
    // on. An empty stretch, as when the text begins with a variation selector, adds no run.
    const auto flush = [&](std::size_t end) {
        if (end > start) {
            runs.push_back({text.substr(start, end - start), start_emoji});
        }
    };
    for (std::size_t i = 0, length = 1; i < text.size(); i += length) {
        const char32_t cp = code_point_at(text, i, length);
        if (cp == 0xFE0F || cp == 0xFE0E) {
            flush(i);
            start = i + length;
            continue;
        }
        const bool emoji = is_emoji(cp);
        // The first character of a run decides its kind; there is nothing to flush yet.
        if (i == start) {
            start_emoji = emoji;
        } else if (emoji != start_emoji) {
            flush(i);
            start = i;
            start_emoji = emoji;
        }
    }
    flush(text.size());
    return runs;
}

} // namespace

void draw_text_line(HDC dc, std::wstring_view text, const RECT& box, HFONT text_font,
                    HFONT emoji_font, bool centred) {
    // Uniscribe rather than ExtTextOut: it maps characters beyond the BMP (most emoji) to glyphs.
    const win32::UniscribeFunctions& script = win32::uniscribe();
    struct Shaped {
        const win32::UniscribeFunctions* script = nullptr;
        SCRIPT_STRING_ANALYSIS analysis = nullptr;
        HFONT font = nullptr;
        LONG width = 0;
        LONG ascent = 0;
        Shaped() = default;
        Shaped(const Shaped&) = delete;
        Shaped& operator=(const Shaped&) = delete;
        ~Shaped() {
            if (analysis != nullptr) {
                script->release(&analysis);
            }
        }
    };
    const std::vector<Run> runs = split_runs(text);
    // Created at full size, since a Shaped can be neither copied nor moved: it owns its analysis,
    // and a second owner would free it twice.
    std::vector<Shaped> shaped(runs.size());
    LONG width = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Shaped& run = shaped[i];
        run.script = &script;
        run.font = runs[i].emoji ? emoji_font : text_font;
        const win32::Selection font = win32::select_object(dc, run.font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        run.ascent = metrics.tmAscent;
        const int length = static_cast<int>(runs[i].text.size());
        // The glyph buffer leaves room for more glyphs than units, 31 for a run of 10, and -1
        // marks the text as Unicode. A run that cannot be shaped keeps the width 0 and takes no
        // room in the line.
        if (SUCCEEDED(script.analyse(dc, runs[i].text.data(), length, length * 3 / 2 + 16, -1,
                                     SSA_GLYPHS, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &run.analysis))) {
            run.width = script.size(run.analysis)->cx;
        }
        width += run.width;
    }

    TEXTMETRICW metrics{};
    {
        const win32::Selection font = win32::select_object(dc, text_font);
        GetTextMetricsW(dc, &metrics);
    }
    // One baseline for all runs, with the line centred vertically by the text font.
    const LONG baseline =
        box.top + (box.bottom - box.top - metrics.tmHeight) / 2 + metrics.tmAscent;
    // A line wider than the box gets a negative offset: 140 in a box of 100 starts 20 to the left,
    // and both ends are clipped.
    LONG x = centred ? box.left + (box.right - box.left - width) / 2 : box.left;

    SetBkMode(dc, TRANSPARENT);
    for (const Shaped& run : shaped) {
        if (run.analysis != nullptr) {
            const win32::Selection font = win32::select_object(dc, run.font);
            // The output position is the top of the run, so each run's own ascent is taken off:
            // with the baseline at 30, ascents of 12 and 15 start at 18 and 15.
            script.out(run.analysis, x, baseline - run.ascent, ETO_CLIPPED, &box, 0, 0, FALSE);
        }
        x += run.width;
    }
}
