#include "layout.h"

#include <algorithm>

namespace layout {

namespace {

// Pixels at 96 DPI.
constexpr int client_width = 600;
constexpr int full_client_height = 550;
constexpr int header_margin = 20; // above and below the header
constexpr int frame_side_margin = 30;
constexpr int frame_margin = 10; // above and below the frame
constexpr int frame_radius = 15;
constexpr int status_margin = 15; // above and below the status line
constexpr int results_side_margin = 20;
constexpr int results_margin = 10; // above and below the results box
constexpr int results_height = 220;
// The shortest the results box gets on a screen too small for the full window: four lines of the
// report and the scroll bar's arrows.
constexpr int results_min_height = 100;
constexpr int results_padding = 8; // between the well's rounded edge and the text
constexpr int results_radius = 6;
constexpr int tip_margin = 10;
constexpr int button_margin = 20;
constexpr int button_height = 50;
constexpr int button_min_width = 140;
constexpr int button_padding = 24; // each side of the widest label
constexpr int button_radius = 8;

} // namespace

Size client_size(unsigned dpi) {
    return {scale(client_width, dpi), scale(full_client_height, dpi)};
}

namespace {

// The widgets in a client area `client_height` high, with the results box `results_cut` pixels
// shorter than in full.
WindowLayout arrange(unsigned dpi, const TextMetrics& text, int client_height, int results_cut) {
    const auto px = [dpi](int pixels) {
        return scale(pixels, dpi);
    };
    WindowLayout result;
    result.client = {client_size(dpi).width, client_height};
    result.frame_radius = px(frame_radius);
    result.results_radius = px(results_radius);
    result.button_radius = px(button_radius);
    const int width = result.client.width;

    // Top to bottom: the header, then the button pinned to the bottom, then the frame taking
    // all the height between them.
    const int label_top = px(header_margin);
    result.label = {0, label_top, width, label_top + text.header_line};

    const int button_width =
        std::min(width, std::max(px(button_min_width), text.button_text + 2 * px(button_padding)));
    const int button_bottom = result.client.height - px(button_margin);
    const int button_left = (width - button_width) / 2;
    result.run_btn = {button_left, button_bottom - px(button_height), button_left + button_width,
                      button_bottom};

    const int frame_top = result.label.bottom + px(header_margin) + px(frame_margin);
    const int frame_bottom =
        std::max(frame_top, result.run_btn.top - px(button_margin) - px(frame_margin));
    result.main_frame = {px(frame_side_margin), frame_top, width - px(frame_side_margin),
                         frame_bottom};

    // Inside the frame; the labels keep clear of its rounded corners.
    const int frame_width = result.main_frame.width();
    const int inset = std::min(result.frame_radius, frame_width / 2);
    int y = px(status_margin);
    result.status_text = {inset, y, frame_width - inset, y + text.status_line};
    y = result.status_text.bottom + px(status_margin) + px(results_margin);
    result.results_well = {px(results_side_margin), y, frame_width - px(results_side_margin),
                           y + px(results_height) - results_cut};
    const int padding = px(results_padding);
    result.results = {result.results_well.left + padding, result.results_well.top + padding,
                      result.results_well.right - padding, result.results_well.bottom - padding};
    y = result.results_well.bottom + px(results_margin) + px(tip_margin);
    result.rec_box = {inset, y, frame_width - inset, y + text.tip_line};
    return result;
}

} // namespace

WindowLayout lay_out(unsigned dpi, const TextMetrics& text, int max_client_height) {
    const int full_height = client_size(dpi).height;
    const WindowLayout full = arrange(dpi, text, full_height, 0);
    if (max_client_height >= full_height) {
        return full;
    }
    // Too tall for the screen: first the frame gives up the space below the tip, then the
    // results box height down to its floor.
    const int frame_slack =
        std::max(0, full.main_frame.height() - full.rec_box.bottom - scale(tip_margin, dpi));
    const int results_slack = scale(results_height, dpi) - scale(results_min_height, dpi);
    const int client_height =
        std::max(max_client_height, full_height - frame_slack - results_slack);
    return arrange(dpi, text, client_height,
                   std::max(0, full_height - client_height - frame_slack));
}

} // namespace layout
