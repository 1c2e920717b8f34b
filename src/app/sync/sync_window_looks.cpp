/*
 * Computes where the controls go and hands them their fonts and colours. lay_out_for measures the
 * texts and passes the sizes to layout::lay_out_sync; apply_layout stores the outcome in places_,
 * then calls apply_looks, which reads sizes from it, and only then resizes the window and moves
 * the controls. A new DPI goes through all of that, while a new palette needs apply_looks and a
 * repaint alone. window_size_at runs the same calculation for another DPI without changing the
 * window's state.
 */
#include "sync_window_parts.h"

#include <algorithm>

#include "progress_bar.h"
#include "speaker_sync_window.h"
#include "timeline_view.h"
#include "widgets.h"
#include "win32/owners.h"

// The speaker sync window's looks and layout: where each control goes at the window's DPI, and
// in which colours and fonts it is drawn.

namespace sync_window {

namespace {

// The lines that `text` takes in `font` within `width` pixels, wrapped at words.
int wrapped_lines(HDC dc, HFONT font, const std::wstring& text, int width) {
    // No text takes no lines, so the layout reserves nothing for a verdict before there is one.
    if (text.empty() || width <= 0) {
        return 0;
    }
    // The old font goes back afterwards, because a font still selected into a device context
    // cannot be deleted properly.
    const HGDIOBJ old_font = SelectObject(dc, font);
    RECT place{0, 0, width, 0};
    // DT_CALCRECT draws nothing and only extends the rectangle's bottom to fit the text.
    // DT_NOPREFIX keeps an ampersand as a character instead of an underline.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(dc, old_font);
    const int line = line_height(dc, font);
    // Rounded up, so that a part of a line gets a whole one: 50 pixels at 16 a line give (50 + 15)
    // / 16 = 4. A line height of 0 would divide by zero.
    return line > 0 ? (place.bottom - place.top + line - 1) / line : 0;
}

} // namespace

layout::Size sync_frame(UINT dpi) {
    return frame_size(window_style, window_ex_style, dpi);
}

// The tallest client area that fits: with a work area 1040 pixels high and a frame of 40, 1000
// remain.
int available_height(HMONITOR monitor, UINT dpi) {
    return work_area_of(monitor).height() - sync_frame(dpi).height;
}

// The fonts go into SyncFonts by position, so the order here must follow its own. The emoji font
// takes the header's size, as both are drawn in one label.
SyncFonts create_fonts(UINT dpi) {
    return {
        create_font(header_font, dpi),      create_font({Typeface::emoji, header_font.size}, dpi),
        create_font(status_font, dpi),      create_font(caption_font, dpi),
        create_font(control_font, dpi),     create_font(note_font, dpi),
        create_font(table_font, dpi),       create_font(button_font, dpi),
        create_font(small_button_font, dpi)};
}

// Works from its arguments alone and measures on the screen's device context, so it also serves a
// DPI the window does not have yet.
layout::SyncLayout lay_out_for(UINT dpi, int max_client_height, const SyncFonts& fonts,
                               std::size_t speakers, const std::wstring& verdict) {
    layout::SyncTextMetrics text;
    const win32::WindowDc screen = win32::get_dc(nullptr);
    const HDC dc = screen.get().dc;
    // The header mixes two fonts, and the taller one sets the line.
    text.header_line =
        std::max(line_height(dc, fonts.header.get()), line_height(dc, fonts.header_emoji.get()));
    text.status_line = 2 * line_height(dc, fonts.status.get()); // a failure takes two lines
    text.caption_line = line_height(dc, fonts.caption.get());
    text.control_line = line_height(dc, fonts.control.get());
    text.tip_line = line_height(dc, fonts.note.get());
    text.verdict_line = line_height(dc, fonts.control.get());
    text.table_line = line_height(dc, fonts.table.get());
    // The widest label decides, so the button keeps its size and place when its text changes, as
    // it does when a measurement starts.
    for (const wchar_t* label : {measure_label, stop_label, again_label}) {
        text.button_text = std::max(text.button_text, text_width(dc, fonts.button.get(), label));
    }
    for (const wchar_t* label : {copy_label, save_label, setup_label}) {
        text.small_button_text =
            std::max(text.small_button_text, text_width(dc, fonts.small_button.get(), label));
    }
    // The identify button switches between two of these labels, and the other two buttons share
    // one place, so one width has to hold all four.
    for (const wchar_t* label :
         {identify_label, identify_stop_label, leave_out_label, save_last_label}) {
        text.setup_button_text =
            std::max(text.setup_button_text, text_width(dc, fonts.small_button.get(), label));
    }
    // The verdict wraps to the width that the layout gives the page.
    const int page_width = layout::lay_out_sync(dpi, text, speakers).header.width();
    // The second pass, now with the height limit and the verdict's line count. The first pass was
    // needed only for the width, without which the lines could not be counted.
    return layout::lay_out_sync(dpi, text, speakers, max_client_height,
                                wrapped_lines(dc, fonts.control.get(), verdict, page_width));
}

} // namespace sync_window

using namespace sync_window;

void TalvorSpeakerSync::apply_layout() {
    // Fonts are made again only for a new DPI. The controls hold bare handles to them, so
    // apply_looks has to follow and hand out the new ones.
    if (fonts_dpi_ != dpi_) {
        fonts_ = create_fonts(dpi_);
        fonts_dpi_ = dpi_;
    }
    // Set before apply_looks, which takes the button radius and the timeline's row heights from
    // it.
    places_ = lay_out_for(dpi_, available_height(monitor_of(window_), dpi_), fonts_,
                          endpoints_.outputs.size(), verdict_text_);
    apply_looks();
    resize_client(window_, places_.client);
    // While moving_ is set, the window is not pushed back into the work area.
    if (!moving_) {
        keep_inside_work_area(window_);
    }
    for (const HWND control : {header_, status_, progress_, microphone_caption_, microphone_list_,
                               microphone_note_, speakers_caption_, plan_, identify_button_,
                               leave_out_button_, save_last_button_, verdict_, timeline_, table_,
                               copy_button_, save_button_, setup_button_, measure_button_}) {
        // The result page's controls are null until show_result has them created; that call lays
        // out again.
        if (control != nullptr) {
            move_to(control, place_of(GetDlgCtrlID(control)));
        }
    }
    // Box and place pair up by index, both in the order of endpoints_.outputs. The double bound
    // covers lists of different length.
    for (std::size_t i = 0; i < speaker_boxes_.size() && i < places_.speakers.size(); ++i) {
        move_to(speaker_boxes_[i], places_.speakers[i]);
    }
    InvalidateRect(window_, nullptr, TRUE);
    InvalidateRect(speakers_caption_, nullptr, FALSE);
}

// Gives each control its rectangle by its ID, and an empty one for an ID it does not know. The
// speakers' check boxes are placed by index in apply_layout instead.
layout::Rect TalvorSpeakerSync::place_of(int id) const {
    switch (id) {
    case header_id:
        return places_.header;
    case status_id:
        return places_.status;
    case progress_id:
        return places_.progress;
    case microphone_caption_id:
        return places_.microphone_caption;
    case microphone_list_id: {
        // A drop-down list's height is its dropped height; the closed one follows its font.
        layout::Rect dropped = places_.microphone_list;
        // One closed height for the field and one for each entry shown: at 30 pixels, and if
        // dropped_entries were 8, the height would be 30 * 9 = 270.
        dropped.bottom = dropped.top + places_.microphone_list.height() * (dropped_entries + 1);
        return dropped;
    }
    case microphone_note_id:
        return places_.microphone_note;
    case speakers_caption_id: {
        // The group box takes in the check boxes under its caption.
        layout::Rect group = places_.speakers_caption;
        // The lowest box sets the bottom: a caption ending at 200 with boxes ending at 230 and 260
        // gives 260. With no boxes the caption's own rectangle stays.
        for (const layout::Rect& box : places_.speakers) {
            group.bottom = std::max(group.bottom, box.bottom);
        }
        return group;
    }
    case plan_id:
        return places_.plan;
    case verdict_id:
        return places_.verdict;
    case timeline_id:
        return places_.timeline;
    case table_id:
        return places_.table;
    case copy_id:
        return places_.copy_button;
    case identify_id:
        return places_.identify_button;
    case leave_out_id:
    case save_last_id: // the two are never offered at once
        return places_.leave_out_button;
    case save_id:
        return places_.save_button;
    case setup_id:
        return places_.setup_button;
    case measure_id:
        return places_.measure_button;
    default:
        return {};
    }
}

// Can be called again at any time once fonts_ and places_ are filled, since it only sends the
// current values to the controls. It moves nothing.
void TalvorSpeakerSync::apply_looks() {
    // High Contrast draws edges, one pixel at 96 DPI and scaled above that; otherwise the width is
    // 0.
    const int edge_width = palette_.high_contrast ? layout::scale(1, dpi_) : 0;
    set_label_look(
        header_, {fonts_.header.get(), fonts_.header_emoji.get(), palette_.text, palette_.window});
    SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.status.get()), TRUE);
    for (const HWND caption : {microphone_caption_, speakers_caption_}) {
        SendMessageW(caption, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.caption.get()), TRUE);
    }
    for (const HWND note : {microphone_note_, plan_}) {
        SendMessageW(note, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.note.get()), TRUE);
    }
    SendMessageW(microphone_list_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.control.get()),
                 TRUE);
    for (const HWND box : speaker_boxes_) {
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.control.get()), TRUE);
    }
    // This one test stands for verdict_ too, so the two must be created together.
    if (table_ != nullptr) {
        SendMessageW(table_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.table.get()), TRUE);
        SendMessageW(verdict_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.control.get()), TRUE);
    }
    // The buttons share everything but the font, so a change here reaches them all.
    const auto button_look = [&](HFONT font) {
        return ButtonLook{font,
                          palette_.button,
                          palette_.button_hover,
                          palette_.button_disabled,
                          palette_.button_text,
                          palette_.button_text_disabled,
                          palette_.button_hover_text,
                          palette_.window,
                          places_.button_radius,
                          layout::scale(focus_ring_width, dpi_),
                          palette_.high_contrast,
                          edge_width};
    };
    set_button_look(measure_button_, button_look(fonts_.button.get()));
    for (const HWND button : {copy_button_, save_button_, setup_button_, identify_button_,
                              leave_out_button_, save_last_button_}) {
        if (button != nullptr) {
            set_button_look(button, button_look(fonts_.small_button.get()));
        }
    }
    // In High Contrast the button's fill may be the window's colour: the marks take the text's.
    const appearance::Rgb mark = palette_.high_contrast ? palette_.text : palette_.button;
    set_progress_look(progress_,
                      {palette_.frame, mark, palette_.window, palette_.text, edge_width});
    // At least one pixel, so the timeline's lines do not vanish at a small scale.
    const int line = std::max(1, layout::scale(1, dpi_));
    if (timeline_ != nullptr) {
        // Rows without a figure in a colour of their own, which their cross repeats; High
        // Contrast gives it none, and the cross tells them apart alone.
        const bool dark = appearance::contrast_ratio(palette_.window, 0x000000) <
                          appearance::contrast_ratio(palette_.window, 0xFFFFFF);
        // The window counts as dark when it contrasts less with black than with white. A
        // near-black one, at about 1.2 to 1 against black and 17 to 1 against white, takes
        // alert_on_dark.
        const appearance::Rgb alert =
            palette_.high_contrast ? palette_.text : (dark ? alert_on_dark : alert_on_light);
        // The heights come from places_, so the rows are drawn at the size the layout reserved for
        // them.
        set_timeline_look(timeline_, {.font = fonts_.note.get(),
                                      .name_font = fonts_.control.get(),
                                      .text = palette_.text,
                                      .muted = palette_.tip,
                                      .marker = mark,
                                      .band = palette_.tip,
                                      .alert = alert,
                                      .background = palette_.window,
                                      .row_height = places_.timeline_row,
                                      .axis_height = places_.timeline_axis,
                                      .legend_height = places_.timeline_legend,
                                      .marker_radius = layout::scale(5, dpi_),
                                      .line_width = line});
    }
}

// Asks the source for its colours and stops if they are the same, so needless calls cause no
// repaint.
void TalvorSpeakerSync::follow_palette() {
    const appearance::Palette latest = palette_source_();
    if (latest == palette_) {
        return;
    }
    palette_ = latest;
    // The brushes are replaced before the redraw below, so that the backgrounds are painted in the
    // new colours.
    window_brush_ = win32::Brush(CreateSolidBrush(colorref(palette_.window)));
    field_brush_ = win32::Brush(CreateSolidBrush(colorref(palette_.results)));
    darken_title_bar(window_, palette_);
    apply_looks();
    RedrawWindow(window_, nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The fonts made here are temporary: fonts_ and places_ stay as they are. The height limit comes
// from the monitor the window is on now. The result is the outer size, so a client of 900 by 700
// in a frame of 16 by 39 gives 916 by 739.
layout::Size TalvorSpeakerSync::window_size_at(UINT dpi) {
    const layout::Size client =
        lay_out_for(dpi, available_height(monitor_of(window_), dpi), create_fonts(dpi),
                    endpoints_.outputs.size(), verdict_text_)
            .client;
    const layout::Size frame = sync_frame(dpi);
    return {client.width + frame.width, client.height + frame.height};
}

void TalvorSpeakerSync::apply_dpi(UINT dpi) {
    // Set first: apply_layout compares it with fonts_dpi_ to see that new fonts are due.
    dpi_ = dpi;
    load_window_icons(window_, instance_, IDI_TALVOR, dpi_, icons_);
    apply_layout();
}
