/*
 * Draws a line of mixed text and emoji by cutting it into runs that each need one font. The runs
 * are measured first, since centring needs the total width, and then drawn left to right on a
 * shared baseline, each starting where the one before it ends.
 */
#include "emoji_text.h"

#include <vector>

#include "gdi_objects.h"

namespace {

struct Run {
    // A view into the caller's text, so a run must not outlive it.
    std::wstring_view text;
    bool emoji;
};

bool is_emoji(char32_t cp) {
    return (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF) ||
           (cp >= 0x1F000 && cp <= 0x1FAFF);
}

// Splits UTF-16 text into runs of emoji and of other text. Variation selectors only ask for the
// emoji presentation that the emoji font gives anyway, so they are left out of the drawing.
std::vector<Run> split_runs(std::wstring_view text) {
    std::vector<Run> runs;
    std::size_t start = 0;
    bool start_emoji = false;
    const auto flush = [&](std::size_t end) {
        // Nothing is pending where a selector opens the text or follows another, so no empty run
        // is stored.
        if (end > start) {
            runs.push_back({text.substr(start, end - start), start_emoji});
        }
    };
    for (std::size_t i = 0, length = 1; i < text.size(); i += length) {
        char32_t cp = text[i];
        length = 1;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            // A surrogate pair becomes one code point: D83D DD0A gives 0x10000 + 0xF400 + 0x10A =
            // 0x1F50A, which is_emoji accepts.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            length = 2;
        }
        if (cp == 0xFE0F || cp == 0xFE0E) {
            flush(i);
            start = i + length;
            continue;
        }
        const bool emoji = is_emoji(cp);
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
    const std::vector<Run> runs = split_runs(text);
    std::vector<SIZE> sizes(runs.size());
    LONG width = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SelectedObject font(dc, runs[i].emoji ? emoji_font : text_font);
        GetTextExtentPoint32W(dc, runs[i].text.data(), static_cast<int>(runs[i].text.size()),
                              &sizes[i]);
        width += sizes[i].cx;
    }

    TEXTMETRICW metrics{};
    {
        SelectedObject font(dc, text_font);
        GetTextMetricsW(dc, &metrics);
    }
    // Only the text font places the line, so emoji do not shift it. In a box from 10 to 40, with
    // height 20 and ascent 16, the baseline is 10 + 5 + 16 = 31.
    const LONG baseline =
        box.top + (box.bottom - box.top - metrics.tmHeight) / 2 + metrics.tmAscent;
    // Centred text wider than the box is clipped at both ends: 240 in a box 200 wide starts 20 to
    // its left.
    LONG x = centred ? box.left + (box.right - box.left - width) / 2 : box.left;

    const UINT previous_align = SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SelectedObject font(dc, runs[i].emoji ? emoji_font : text_font);
        ExtTextOutW(dc, x, baseline, ETO_CLIPPED, &box, runs[i].text.data(),
                    static_cast<UINT>(runs[i].text.size()), nullptr);
        x += sizes[i].cx;
    }
    SetTextAlign(dc, previous_align);
}
