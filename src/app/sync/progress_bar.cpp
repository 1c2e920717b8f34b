/*
 * Paints the measuring bar and keeps its fraction, window text and accessible value in step.
 * set_progress stores a new fraction, updates what screen readers read, and asks for a repaint;
 * WM_PAINT then draws track, fill and edge from the stored look and fraction. The object behind a
 * bar is found from its window handle, and both setters do nothing where there is none.
 */
#include "progress_bar.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "accessible_annotation.h"
#include "rounded_rect.h"
#include "widgets.h"
#include "window_metrics.h"
#include "win32/base_window.h"
#include "win32/owners.h"
#include "win32/run_time_functions.h"

namespace {

struct ProgressBar : win32::BaseWindow<ProgressBar> {
    static constexpr bool owned_by_window = true;
    ProgressLook look;
    double fraction = 0;
    // A progress bar's role and its value in per cent, for screen readers, over the standard
    // static text's object; made with the first value.
    std::optional<AccessibleAnnotation> annotation;

    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
        const HWND bar = window();
        switch (message) {
        case WM_PAINT: {
            const win32::Painting painting = win32::begin_paint(bar);
            const HDC dc = painting.get().paint.hdc;
            RECT client{};
            GetClientRect(bar, &client);
            // Half the height, which makes the ends of the bar half circles.
            const int radius = client.bottom / 2;
            fill_rounded_rect(dc, client, radius, colorref(look.track), colorref(look.background));
            RECT filled = client;
            // The fraction of the width, to the nearest pixel: 0.4 of a bar 200 wide fills 80. On
            // a bar 12 high, a fill of 1 to 11 pixels is drawn as a plain rectangle, and one of 0
            // is not drawn.
            filled.right = client.left + static_cast<LONG>(std::lround(fraction * client.right));
            if (filled.right - filled.left >= client.bottom) { // narrower has no room to round
                fill_rounded_rect(dc, filled, radius, colorref(look.fill), colorref(look.track));
            } else if (filled.right > filled.left) {
                const win32::Brush brush(CreateSolidBrush(colorref(look.fill)));
                FillRect(dc, &filled, brush.get());
            }
            if (look.edge_width > 0) {
                outline_rounded_rect(dc, client, radius, look.edge_width, colorref(look.edge));
            }
            return 0;
        }
        case WM_ERASEBKGND:
            // Claims the background as erased, because WM_PAINT covers the bar itself; erasing
            // first would flicker at each update.
            return 1;
        case WM_DESTROY:
            annotation.reset(); // while the control still exists
            break;
        case WM_NCHITTEST:
            // Lets the mouse through to the window beneath: the bar has nothing to click.
            return HTTRANSPARENT;
        case WM_GETOBJECT:
            if (const auto object =
                    win32::standard_accessible_object(bar, L"Static", wparam, lparam)) {
                return *object;
            }
            break;
        default:
            break;
        }
        return DefWindowProcW(bar, message, wparam, lparam);
    }
};

} // namespace

bool register_progress_bar_class(HINSTANCE instance) {
    return register_control_class(instance, progress_bar_class_name, ProgressBar::window_proc);
}

void set_progress_look(HWND bar, const ProgressLook& look) {
    if (ProgressBar* self = ProgressBar::from(bar)) {
        self->look = look;
        InvalidateRect(bar, nullptr, FALSE);
    }
}

void set_progress(HWND bar, double fraction) {
    ProgressBar* self = ProgressBar::from(bar);
    fraction = std::clamp(fraction, 0.0, 1.0);
    // A repeated fraction ends here, without a repaint or an event for screen readers.
    if (self == nullptr || self->fraction == fraction) {
        return;
    }
    self->fraction = fraction;
    const std::wstring percent =
        std::to_wstring(static_cast<int>(std::lround(fraction * 100))) + L" %";
    const std::wstring text = L"Measuring: " + percent;
    SetWindowTextW(bar, text.c_str());
    if (!self->annotation) {
        self->annotation.emplace(bar);
        self->annotation->set_number(accessible_role_property, ROLE_SYSTEM_PROGRESSBAR);
    }
    self->annotation->set_text(accessible_value_property, percent);
    // Raised last, so that a screen reader that asks at once gets the new text and value.
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, bar, OBJID_CLIENT, CHILDID_SELF);
    InvalidateRect(bar, nullptr, FALSE);
}
