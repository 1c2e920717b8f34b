/*
 * Turns a DPI, font measurements and a speaker count into rectangles for both pages of the window,
 * touching no window itself. One cursor, y, runs down the shared header and then the set-up page,
 * whose height is a hard minimum. The result page is next fitted into the height that remains by
 * trading timeline rows, table, legend and verdict against each other. Its rectangles and the
 * buttons come last, because they hang from the final client height.
 */
#include "sync_layout.h"

#include <algorithm>
#include <initializer_list>

namespace layout {

namespace {

// Pixels at 96 DPI. Tight enough that twelve speakers fit a 1080p laptop's screen at 200 %.
constexpr int client_width = 720;
constexpr int margin = 20; // at the sides
constexpr int top_margin = 12;
constexpr int bottom_margin = 12;
constexpr int header_gap = 6;
constexpr int status_gap = 4;
constexpr int progress_height = 6;
constexpr int progress_gap = 10;
constexpr int caption_gap = 4;
constexpr int control_padding = 8; // above and below a control's text, together
constexpr int section_gap = 10;
constexpr int column_gap = 20;
constexpr int axis_padding = 6;
constexpr int row_padding = 10;
constexpr int min_row_padding = 2;
constexpr int table_padding = 6;
constexpr int table_lines = 8;
constexpr int min_table_lines = 3;
constexpr int button_gap = 12;
constexpr int button_height = 44;
constexpr int small_button_height = 34;
constexpr int button_padding = 24; // each side of the widest label
constexpr int small_button_padding = 16;
constexpr int button_min_width = 140;
constexpr int button_radius = 8;
// The timeline's rows at the speakers' count, for a window opened before any measurement.
constexpr std::size_t min_timeline_rows = 4;

// Never returns 0, even for no speakers, because the caller divides by it. Six speakers give one
// column, seven or eight give two, nine or more give three.
std::size_t speaker_columns(std::size_t speakers) {
    return speakers <= speakers_in_one_column ? 1 : speakers <= speakers_in_two_columns ? 2 : 3;
}

} // namespace

SyncLayout lay_out_sync(unsigned dpi, const SyncTextMetrics& text, std::size_t speakers,
                        int max_client_height, int verdict_lines) {
    // Only the constants above go through this. The text metrics are added as they come, already
    // in pixels at this DPI, so scaling them too would count the DPI twice.
    const auto px = [dpi](int pixels) {
        return scale(pixels, dpi);
    };
    SyncLayout result;
    const int width = px(client_width);
    const int left = px(margin);
    const int right = width - px(margin);
    result.button_radius = px(button_radius);

    int y = px(top_margin);
    result.header = {left, y, right, y + text.header_line};
    y = result.header.bottom + px(header_gap);
    result.status = {left, y, right, y + text.status_line};
    y = result.status.bottom + px(status_gap);
    result.progress = {left, y, right, y + px(progress_height)};
    // Both pages start here, so the header, status line and progress bar keep their places when
    // the page changes.
    const int page_top = result.progress.bottom + px(progress_gap);

    // The set-up page, top to bottom.
    y = page_top;
    result.microphone_caption = {left, y, right, y + text.caption_line};
    y = result.microphone_caption.bottom + px(caption_gap);
    const int control_height = text.control_line + px(control_padding);
    result.microphone_list = {left, y, right, y + control_height};
    y = result.microphone_list.bottom + px(caption_gap);
    result.microphone_note = {left, y, right, y + 2 * text.tip_line}; // a refusal's reason
    y = result.microphone_note.bottom + px(section_gap);
    result.speakers_caption = {left, y, right, y + text.caption_line};
    y = result.speakers_caption.bottom + px(caption_gap);
    const std::size_t columns = speaker_columns(speakers);
    // The gaps come off before the division: at 96 DPI three columns share 680 - 40 = 640 pixels
    // and get 213 each, the odd pixel staying unused at the right.
    const int column_width =
        (right - left - px(column_gap) * static_cast<int>(columns - 1)) / static_cast<int>(columns);
    // Rounded up, and filled column by column: seven speakers in two columns make four rows, so
    // index 4 starts the second column at row 0. With no speakers this is 0, but the loop that
    // divides by it doesn't run.
    const std::size_t rows = (speakers + columns - 1) / columns;
    for (std::size_t i = 0; i < speakers; ++i) {
        const int column = static_cast<int>(i / rows);
        const int row = static_cast<int>(i % rows);
        const int box_left = left + column * (column_width + px(column_gap));
        const int top = y + row * control_height;
        result.speakers.push_back({box_left, top, box_left + column_width, top + control_height});
    }
    y += static_cast<int>(rows) * control_height + px(section_gap);
    result.plan = {left, y, right, y + 2 * text.tip_line};
    const int setup_bottom = result.plan.bottom + px(section_gap);

    const int main_button_width =
        std::max(px(button_min_width), text.button_text + 2 * px(button_padding));
    const int small_width = text.small_button_text + 2 * px(small_button_padding);

    // The result page: the verdict, the axis and a row per speaker, then the table, then the
    // buttons.
    const std::size_t timeline_rows = std::max(speakers, min_timeline_rows);
    const int axis = text.tip_line + px(axis_padding);
    // What each mark means, under the rows: two lines, fewer where the screen is short.
    const auto legend_block = [&](int lines) {
        return lines > 0 ? lines * text.tip_line + px(axis_padding) : 0;
    };
    constexpr int legend_lines = 2;
    const int full_row = text.control_line + px(row_padding);
    const int min_row = text.tip_line + px(min_row_padding);
    const int full_table = table_lines * text.table_line + 2 * px(table_padding);
    const int min_table = min_table_lines * text.table_line + 2 * px(table_padding);
    const int buttons = px(section_gap) + px(button_height) + px(bottom_margin);
    // The gap below belongs to the block, so a verdict of no lines takes no height at all.
    const auto verdict_block = [&](int lines) {
        return lines > 0 ? lines * text.verdict_line + px(section_gap) : 0;
    };

    // Must add up the same pieces that are placed further down. Called with a table of 0, it gives
    // what everything else needs, and the client height less that is what the table can have.
    const auto result_height = [&](int verdict, int legend, int row, int table) {
        return page_top + verdict_block(verdict) + axis + static_cast<int>(timeline_rows) * row +
               legend_block(legend) + px(section_gap) + table + buttons;
    };
    const int setup_height = setup_bottom + px(button_height) + px(bottom_margin);
    const int full_height =
        std::max(setup_height, result_height(verdict_lines, legend_lines, full_row, full_table));
    int client_height = std::min(full_height, max_client_height);
    // Applied after the cap, so a set-up page taller than max_client_height wins and the window
    // exceeds the limit.
    client_height = std::max(client_height, setup_height);

    // What the result page can have of that height: the rows give up first, then the table,
    // then the legend and the verdict, line by line.
    int verdict = verdict_lines;
    int legend = legend_lines;
    int row = full_row;
    // May be negative on a short screen, or more than full_table when the set-up page is the
    // taller one; the table then takes the spare height.
    int table = client_height - result_height(verdict, legend, row, 0);
    if (table < full_table) {
        const int short_by = full_table - table;
        const int rows_can_give = (full_row - min_row) * static_cast<int>(timeline_rows);
        const int given = std::min(short_by, rows_can_give);
        // The share per row is rounded up so the table gets at least what was asked: 10 pixels
        // short over four rows takes 3 from each, 12 in all. As the total is capped at what the
        // rows can give, no row falls below min_row.
        row = full_row -
              (given + static_cast<int>(timeline_rows) - 1) / static_cast<int>(timeline_rows);
        table = client_height - result_height(verdict, legend, row, 0);
    }
    // Dropping the last line of the legend or verdict also frees its padding or gap. Each pass
    // removes one line, so the loop ends even if the table never reaches its minimum.
    while (table < min_table && (legend > 0 || verdict > 0)) {
        if (legend > 0) {
            --legend;
        } else {
            --verdict;
        }
        table = client_height - result_height(verdict, legend, row, 0);
    }
    table = std::max(min_table, table);
    // If the table had to be raised to its minimum, the client grows past the limit here rather
    // than letting the table run into the buttons.
    client_height = std::max(client_height, result_height(verdict, legend, row, table));
    result.client = {width, client_height};

    y = page_top;
    if (verdict > 0) {
        result.verdict = {left, y, right, y + verdict * text.verdict_line};
        y = result.verdict.bottom + px(section_gap);
    }
    result.timeline_legend = legend_block(legend);
    result.timeline = {left, y, right,
                       y + axis + static_cast<int>(timeline_rows) * row + result.timeline_legend};
    result.timeline_axis = axis;
    result.timeline_row = row;
    y = result.timeline.bottom + px(section_gap);
    const int buttons_top = client_height - px(bottom_margin) - px(button_height);
    // Measured up from the buttons, which comes to the same height as the table settled above.
    result.table = {left, y, right, buttons_top - px(section_gap)};

    result.measure_button = {right - main_button_width, buttons_top, right,
                             buttons_top + px(button_height)};
    // Centres the smaller buttons on the main one: 34 in 44 leaves 5 pixels above and below at 96
    // DPI.
    const int small_top = buttons_top + (px(button_height) - px(small_button_height)) / 2;
    const auto row_of_buttons = [&](std::initializer_list<Rect*> placed, int button_width) {
        int x = left;
        for (Rect* button : placed) {
            *button = {x, small_top, x + button_width, small_top + px(small_button_height)};
            x += button_width + px(button_gap);
        }
    };
    row_of_buttons({&result.copy_button, &result.save_button, &result.setup_button}, small_width);
    // Same starting place as the row before; the two sets belong to different pages, so they may
    // overlap.
    row_of_buttons({&result.identify_button, &result.leave_out_button},
                   text.setup_button_text + 2 * px(small_button_padding));
    return result;
}

} // namespace layout
