/*
 * Draws the timeline control and takes in what it shows. The two setters at the end store a look
 * or a model in the window's Timeline object and invalidate the window; WM_PAINT then runs paint,
 * into a memory bitmap where it can. paint puts the names on the left and a plot scaled to the
 * model's axis on the right, row by row, and ends with the legend for the marks it has used.
 * Everything drawn comes from the stored look and model, so a change to either needs a repaint.
 */
#include "timeline_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "measurement/sync_reasons.h"
#include "measurement/sync_words.h"
#include "widgets.h"
#include "win32/base_window.h"
#include "win32/owners.h"
#include "win32/run_time_functions.h"
#include "win32/wide_text.h"
#include "window_metrics.h"

namespace {

enum class Shape { circle, square, triangle, diamond };
// Rows take the shapes in turn by index, so the fifth speaker has a circle again.
constexpr std::array shapes{Shape::circle, Shape::square, Shape::triangle, Shape::diamond};

// %g drops trailing zeros: 10 gives "10 ms", 2000 gives "2 s" and 1500 gives "1.5 s".
std::wstring axis_label(double ms) {
    wchar_t text[32];
    if (ms >= 1000) {
        std::swprintf(text, 32, L"%g s", ms / 1000);
    } else {
        std::swprintf(text, 32, L"%g ms", ms);
    }
    return text;
}

// A hollow shape is filled with the background colour, not left open, so it covers the lines and
// hatching beneath it. The pen draws the outline in the marker's colour either way.
void draw_shape(HDC dc, Shape shape, POINT centre, int radius, bool hollow, COLORREF colour,
                COLORREF background, int line_width) {
    // Locals are destroyed in reverse order, so the selections end before the pen and the brush
    // go: GDI objects must not be deleted while selected into a device context.
    const win32::Pen pen(CreatePen(PS_SOLID, line_width, colour));
    const win32::Brush brush(CreateSolidBrush(hollow ? background : colour));
    const win32::Selection pen_selected = win32::select_object(dc, pen.get());
    const win32::Selection brush_selected = win32::select_object(dc, brush.get());
    const LONG x = centre.x;
    const LONG y = centre.y;
    const LONG r = radius;
    switch (shape) {
    case Shape::circle:
        // GDI leaves out the right and bottom edges of the box, hence the + 1: at x = 100 with
        // radius 5 the circle covers 95 to 105.
        Ellipse(dc, x - r, y - r, x + r + 1, y + r + 1);
        break;
    case Shape::square:
        // One pixel smaller than the circle on each side: at x = 100 with radius 5 it covers 96 to
        // 104.
        Rectangle(dc, x - r + 1, y - r + 1, x + r, y + r);
        break;
    case Shape::triangle: {
        const POINT points[3] = {{x, y - r}, {x + r, y + r - 1}, {x - r, y + r - 1}};
        Polygon(dc, points, 3);
        break;
    }
    case Shape::diamond: {
        const POINT points[4] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
        Polygon(dc, points, 4);
        break;
    }
    }
}

// LineTo leaves out the end point itself, which matters to callers that need both ends alike.
void line(HDC dc, POINT from, POINT to) {
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, to.x, to.y);
}

// A cross for a row without a figure: a mark that tells without colour.
void draw_cross(HDC dc, POINT centre, int radius, COLORREF colour, int line_width) {
    // Twice the look's line width and at least 2 pixels, so the cross stands out from the thinner
    // axis and whiskers.
    const win32::Pen pen(CreatePen(PS_SOLID, std::max(2, line_width * 2), colour));
    const win32::Selection pen_selected = win32::select_object(dc, pen.get());
    line(dc, {centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius});
    line(dc, {centre.x - radius, centre.y + radius}, {centre.x + radius, centre.y - radius});
}

struct Timeline : win32::BaseWindow<Timeline> {
    static constexpr bool owned_by_window = true;
    TimelineLook look;
    TimelineModel model;

    void paint(HDC dc, const RECT& client) {
        const win32::Brush background(CreateSolidBrush(colorref(look.background)));
        FillRect(dc, &client, background.get());
        // Until a model is set, axis_ms is 0 and x_of would divide by it. A default model has no
        // rows, so it stops here with the background alone.
        if (model.rows.empty()) {
            return;
        }
        const win32::Selection font = win32::select_object(dc, look.font);
        SetBkMode(dc, TRANSPARENT);
        // In a client area 600 wide with a marker radius of 5, names get 180 pixels, the pad is
        // 10, and the plot runs from 190 to 590. The pad keeps markers at either end of the axis
        // clear of the names and the window's edge.
        const int names_width = client.right * 3 / 10;
        const int pad = look.marker_radius * 2;
        const int plot_left = names_width + pad;
        const int plot_right = client.right - pad;
        // Times outside the axis land on its nearest end, so a drifted time of -18 ms is drawn at
        // 0. With the plot from 190 to 590 and a 20 ms axis, 10 ms falls at 390.
        const auto x_of = [&](double ms) {
            const double clamped = std::clamp(ms, 0.0, model.axis_ms);
            return plot_left + static_cast<int>(
                                   std::lround(clamped / model.axis_ms * (plot_right - plot_left)));
        };
        const int plot_top = look.axis_height;
        const int plot_bottom = plot_top + static_cast<int>(model.rows.size()) * look.row_height;

        // The band within which speakers are heard as one, hatched; on a long axis it is drawn
        // no narrower than a marker, so that it shows at all.
        RECT band{x_of(0), plot_top,
                  std::max(x_of(model.band_ms), x_of(0) + 2 * look.marker_radius), plot_bottom};
        const win32::Brush hatch(CreateHatchBrush(HS_BDIAGONAL, colorref(look.band)));
        // In OPAQUE mode the gaps between the hatch lines are filled with the background colour.
        // TRANSPARENT is set again right after, or each text drawn later would get a filled box
        // behind it.
        SetBkColor(dc, colorref(look.background));
        SetBkMode(dc, OPAQUE);
        FillRect(dc, &band, hatch.get());
        SetBkMode(dc, TRANSPARENT);

        // The axis: its line, and a tick with a label at 0, half and the end.
        const win32::Pen axis_pen(CreatePen(PS_SOLID, look.line_width, colorref(look.muted)));
        // Stays selected for the rest of paint: the whiskers in the rows below choose no pen of
        // their own and are drawn with this one.
        const win32::Selection axis_selected = win32::select_object(dc, axis_pen.get());
        line(dc, {plot_left, plot_top - 1}, {plot_right, plot_top - 1});
        SetTextColor(dc, colorref(look.muted));
        // The == tests below are exact, because ms is a copy of these same values. The end labels
        // are aligned to their ticks instead of centred, so that they do not run past the plot; a
        // 20 ms axis reads 0, 10 and 20 ms.
        for (const double ms : {0.0, model.axis_ms / 2, model.axis_ms}) {
            const int x = x_of(ms);
            line(dc, {x, plot_top - look.marker_radius}, {x, plot_top - 1});
            const std::wstring label = axis_label(ms);
            RECT box{x - 100, 0, x + 100, plot_top - look.marker_radius};
            UINT align = DT_CENTER;
            if (ms == 0) {
                box.left = x;
                align = DT_LEFT;
            } else if (ms == model.axis_ms) {
                box.right = x;
                align = DT_RIGHT;
            }
            DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &box,
                      align | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
        }
        // Set as the rows are drawn, so that the legend explains only marks that are in the
        // picture.
        bool any_drift = false;
        bool any_without_figure = false;
        for (std::size_t i = 0; i < model.rows.size(); ++i) {
            const TimelineRow& row = model.rows[i];
            const int top = plot_top + static_cast<int>(i) * look.row_height;
            const int middle = top + look.row_height / 2;
            const std::wstring name = win32::to_wide(row.name);
            RECT name_box{0, top, names_width, top + look.row_height};
            SetTextColor(dc, colorref(look.text));
            {
                // The name's font covers both the drawing and the measuring below; measured in
                // another font, the width would not match the name on screen.
                const win32::Selection name_font = win32::select_object(dc, look.name_font);
                DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &name_box,
                          DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
                if (!row.offset_ms) {
                    // The reason may start where a short name ends, so that it is read whole.
                    RECT measured{0, 0, 0, 0};
                    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &measured,
                              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
                    // A name wider than its column is cut with an ellipsis at names_width, so the
                    // reason starts no further right than that.
                    name_box.right = std::min<LONG>(names_width, measured.right);
                }
            }
            if (!row.offset_ms) {
                any_without_figure = true;
                // A cross, which tells without colour, and the reason, on a clear row: the band
                // is for markers.
                const int cross_x = static_cast<int>(name_box.right) + pad;
                // Clears from the cross's left edge to the window's right edge, which wipes the
                // hatched band from this row. It has to come before the cross and the reason are
                // drawn.
                RECT row_box{cross_x - look.marker_radius - look.line_width, top, client.right,
                             top + look.row_height};
                FillRect(dc, &row_box, background.get());
                draw_cross(dc, {cross_x, middle}, look.marker_radius, colorref(look.alert),
                           look.line_width);
                const std::wstring reason =
                    win32::to_wide(std::string(diagnostics::status_word(row.status)) +
                                   (row.reason.empty() ? "" : ": " + row.reason));
                RECT reason_box{cross_x + pad, top, client.right, top + look.row_height};
                SetTextColor(dc, colorref(look.alert));
                DrawTextW(dc, reason.c_str(), static_cast<int>(reason.size()), &reason_box,
                          DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
                // Nothing below applies without a figure; from here on offset_ms holds a value and
                // is read unchecked.
                continue;
            }
            const Shape shape = shapes[i % shapes.size()];
            const COLORREF marker = colorref(look.marker);
            // The spread as a whisker with short end caps, in the axis's colour, under the
            // marker: the marker's shape stays what the eye sees.
            {
                // Half the spread goes to each side. An offset of 4 ms with a spread of 10 would
                // start at -1 ms, so x_of cuts the whisker at 0 and it ends at 9 ms.
                const int from = x_of(*row.offset_ms - row.spread_ms / 2);
                const int to = x_of(*row.offset_ms + row.spread_ms / 2);
                const int cap = std::max(1, look.marker_radius / 2);
                line(dc, {from, middle}, {to, middle});
                // The + 1 makes up for the end point that LineTo leaves out, so the cap reaches as
                // far below the middle as above it.
                line(dc, {from, middle - cap}, {from, middle + cap + 1});
                line(dc, {to, middle - cap}, {to, middle + cap + 1});
            }
            const win32::Pen pen(CreatePen(PS_SOLID, look.line_width, marker));
            const win32::Selection pen_selected = win32::select_object(dc, pen.get());
            const POINT now{x_of(*row.offset_ms), middle};
            // Where the arrow goes (the label goes the other way), and where the row's marks end
            // on that side, its hollow marker included.
            int toward = 0;
            int beyond = static_cast<int>(now.x);
            // Without a drift figure toward stays 0 and beyond stays at the marker, so the label
            // is placed by the filled marker alone.
            if (row.later_ms) {
                any_drift = true;
                const POINT later{x_of(*row.later_ms), middle};
                const int cap = look.marker_radius;
                // Closer than two radii the markers touch or overlap and leave no room for an
                // arrow. The hollow one is still drawn, and toward stays 0.
                if (std::abs(later.x - now.x) > 2 * look.marker_radius) {
                    // An arrow from now to then, its head just short of the hollow marker.
                    toward = later.x > now.x ? 1 : -1;
                    // With now at 300, later at 340, radius 5 and line width 1, the tip is at 334
                    // and the head's two strokes run back to 329. For a marker on the left, toward
                    // is -1 and mirrors all of it.
                    const int tip = later.x - toward * (look.marker_radius + look.line_width);
                    line(dc, now, {tip, middle});
                    line(dc, {tip, middle}, {tip - toward * cap, middle - cap});
                    line(dc, {tip, middle}, {tip - toward * cap, middle + cap});
                }
                draw_shape(dc, shape, later, look.marker_radius, true, marker,
                           colorref(look.background), look.line_width);
                beyond = static_cast<int>(later.x);
            }
            // The filled marker is drawn last, so it covers the start of the arrow and lies on top
            // where the hollow one overlaps it.
            draw_shape(dc, shape, now, look.marker_radius, false, marker, colorref(look.background),
                       look.line_width);
            draw_offset_label(dc, *row.offset_ms, now, toward, beyond, top, plot_left,
                              client.right);
        }
        // Has to follow the loop, which settles the two flags.
        draw_legend(dc, client, plot_bottom, any_drift, any_without_figure);
    }

    // The offset beside its marker: on the side away from the arrow where there is room, else
    // past the arrow's hollow end; within the picture.
    void draw_offset_label(HDC dc, double offset_ms, POINT at, int arrow_toward, int beyond,
                           int top, int plot_left, int right) const {
        const std::wstring text = win32::to_wide(diagnostics::milliseconds(offset_ms) + " ms");
        RECT size{0, 0, 0, 0};
        // DT_CALCRECT only measures: it sets the box to the text's size and draws nothing.
        DrawTextW(dc, text.c_str(), -1, &size, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        const int width = static_cast<int>(size.right);
        const int gap = look.marker_radius * 2;
        // Left of all the row's marks, and right of them.
        const int before = std::min(static_cast<int>(at.x), beyond) - gap - width;
        const int after = std::max(static_cast<int>(at.x), beyond) + gap;
        // Without an arrow, or with one pointing left, the label goes right of the marker; an
        // arrow pointing right sends it left.
        int left = arrow_toward > 0 ? at.x - gap - width : at.x + gap;
        // The first choice is dropped if it runs into the names or past the right edge. With right
        // at 600, a marker at 580, its hollow one at 500, a gap of 10 and a width of 50, the label
        // would end at 640 on the right, so it goes left of both marks, at 440. That last choice
        // is not checked again.
        if (left < plot_left - gap || left + width > right) {
            left = after + width <= right ? after : before;
        }
        RECT box{left, top, left + width, top + look.row_height};
        SetTextColor(dc, colorref(look.text));
        DrawTextW(dc, text.c_str(), -1, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    // Under the rows, what each kind of mark shown means.
    void draw_legend(HDC dc, const RECT& client, int top, bool any_drift,
                     bool any_without_figure) const {
        // A look with no legend height turns the legend off.
        if (look.legend_height <= 0) {
            return;
        }
        std::wstring legend = L"Filled: heard now, its offset beside it. |—|: its rounds' "
                              L"spread. Hatched: within " +
                              std::to_wstring(std::lround(model.band_ms)) + L" ms, heard as one.";
        if (any_drift) {
            legend += L" Hollow, at the arrow's end: in " +
                      std::to_wstring(static_cast<int>(later_minutes)) +
                      L" min, as its clock drifts.";
        }
        if (any_without_figure) {
            legend += L" ×: no figure.";
        }
        RECT box{0, top, client.right, top + look.legend_height};
        SetTextColor(dc, colorref(look.muted));
        // The text wraps within legend_height, so sentences added here need a look that leaves
        // room for them.
        DrawTextW(dc, legend.c_str(), static_cast<int>(legend.size()), &box,
                  DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    }

    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
        const HWND timeline = window();
        switch (message) {
        case WM_PAINT: {
            const win32::Painting painting = win32::begin_paint(timeline);
            RECT client{};
            GetClientRect(timeline, &client);
            // Drawn off screen and copied at once, so that a repaint does not flicker.
            const HDC screen = painting.get().paint.hdc;
            const win32::MemoryDc memory(CreateCompatibleDC(screen));
            // Made compatible with the screen's context, not the memory one: a new memory context
            // holds a monochrome bitmap, and one made to match it would have no colours.
            const win32::Bitmap bitmap(CreateCompatibleBitmap(screen, client.right, client.bottom));
            if (memory && bitmap) {
                // Declared inside the block, so the selection ends before the bitmap and its
                // context are destroyed.
                const win32::Selection selected = win32::select_object(memory.get(), bitmap.get());
                paint(memory.get(), client);
                BitBlt(screen, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
            } else {
                // Without the memory context or its bitmap the picture is drawn straight to the
                // screen: it may flicker, but it is still shown.
                paint(screen, client);
            }
            return 0;
        }
        case WM_ERASEBKGND:
            // Tells Windows that the background is dealt with, since paint fills the whole client
            // area itself; erasing it first would bring the flicker back.
            return 1;
        case WM_NCHITTEST:
            // Lets the mouse through to the window beneath in the same thread, so the timeline
            // takes no clicks.
            return HTTRANSPARENT;
        case WM_GETOBJECT:
            if (const auto object =
                    win32::standard_accessible_object(timeline, L"Static", wparam, lparam)) {
                return *object;
            }
            // Requests that got no object go on to DefWindowProcW.
            break;
        default:
            break;
        }
        return DefWindowProcW(timeline, message, wparam, lparam);
    }
};

} // namespace

bool register_timeline_class(HINSTANCE instance) {
    return register_control_class(instance, timeline_class_name, Timeline::window_proc);
}

// Replaces the whole look at once and asks for a repaint without an erase. A window with no
// Timeline object is left alone.
void set_timeline_look(HWND timeline, const TimelineLook& look) {
    if (Timeline* self = Timeline::from(timeline)) {
        self->look = look;
        InvalidateRect(timeline, nullptr, FALSE);
    }
}

// The window text carries the whole timeline in words: the axis first, such as "Timeline, 0 to 50
// ms after the earliest speaker.", then one sentence per row.
void set_timeline_model(HWND timeline, TimelineModel model) {
    Timeline* self = Timeline::from(timeline);
    if (self == nullptr) {
        return;
    }
    std::string description = "Timeline, 0 to " + std::to_string(std::lround(model.axis_ms)) +
                              " ms after the earliest speaker. ";
    for (const TimelineRow& row : model.rows) {
        description += describe_row(row) + ". ";
    }
    // The move comes after the description is built, because it empties the rows that the loop
    // above reads.
    self->model = std::move(model);
    SetWindowTextW(timeline, win32::to_wide(description).c_str());
    InvalidateRect(timeline, nullptr, FALSE);
}
