/*
 * Implements a label, a button and a frame as window classes that paint themselves. Each window
 * has a state object holding its look; a setter replaces the look and invalidates the window, and
 * the next WM_PAINT draws from it. The classes must be registered before such windows are created.
 * Mouse, keyboard and BM_CLICK input to the button all end in the same WM_COMMAND to its parent.
 * Text is not kept in the state but read from the window at each paint.
 */
#include "widgets.h"

#include <string>

#include "emoji_text.h"
#include "rounded_rect.h"
#include "window_metrics.h"
#include "win32/base_window.h"
#include "win32/owners.h"
#include "win32/run_time_functions.h"

namespace {

// Lets screen readers see a control as the standard one it stands in for (its role, its name
// from the window text and, for a button, its default action, which sends BM_CLICK).
LRESULT accessible_object(HWND control, WPARAM wparam, LPARAM lparam,
                          const wchar_t* standard_class) {
    if (const auto object =
            win32::standard_accessible_object(control, standard_class, wparam, lparam)) {
        return *object;
    }
    return DefWindowProcW(control, WM_GETOBJECT, wparam, lparam);
}

std::wstring window_text(HWND control) {
    const int length = GetWindowTextLengthW(control);
    // One more character than the text, for the terminator that GetWindowTextW writes. The resize
    // then cuts the string to the count really copied, so an empty title gives an empty string.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

void fill(HDC dc, const RECT& rect, appearance::Rgb colour) {
    const win32::Brush brush(CreateSolidBrush(colorref(colour)));
    FillRect(dc, &rect, brush.get());
}

// Paints a control's client area through `draw(dc, client)` between BeginPaint and EndPaint.
template <typename Draw> void paint_client(HWND control, Draw&& draw) {
    const win32::Painting painting = win32::begin_paint(control);
    RECT client{};
    GetClientRect(control, &client);
    draw(painting.get().paint.hdc, client);
}

// Each control's state lives as long as its window.
struct Label : win32::BaseWindow<Label> {
    static constexpr bool owned_by_window = true;
    LabelLook look;

    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
        const HWND label = window();
        switch (message) {
        case WM_PAINT:
            paint_client(label, [&](HDC dc, const RECT& client) {
                fill(dc, client, look.background);
                SetTextColor(dc, colorref(look.text));
                draw_text_line(dc, window_text(label), client, look.text_font, look.emoji_font,
                               true);
            });
            return 0;
        // WM_PAINT covers the whole client area, so erasing first would only add flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_SETTEXT: {
            // The default procedure stores the new text, which the repaint then reads back through
            // window_text.
            const LRESULT result = DefWindowProcW(label, message, wparam, lparam);
            InvalidateRect(label, nullptr, FALSE);
            return result;
        }
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(look.text_font);
        case WM_NCHITTEST:
            // Mouse input passes through the label to the window of the same thread beneath it.
            return HTTRANSPARENT;
        case WM_GETOBJECT:
            return accessible_object(label, wparam, lparam, L"Static");
        default:
            return DefWindowProcW(label, message, wparam, lparam);
        }
    }
};

struct Frame : win32::BaseWindow<Frame> {
    static constexpr bool owned_by_window = true;
    FrameLook look;

    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
        const HWND frame = window();
        switch (message) {
        case WM_PAINT:
            paint_client(frame, [&](HDC dc, const RECT& client) {
                // The order matters: the panel's corners blend into the background, then the
                // well's corners blend into the panel's fill, which must already be there. The
                // edge comes last so that the well does not cover it.
                fill_rounded_rect(dc, client, look.corner_radius, colorref(look.fill),
                                  colorref(look.background));
                fill_rounded_rect(dc, look.well, look.well_radius, colorref(look.well_fill),
                                  colorref(look.fill));
                if (look.well_edge_width > 0) {
                    outline_rounded_rect(dc, look.well, look.well_radius, look.well_edge_width,
                                         colorref(look.well_edge));
                }
            });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProcW(frame, message, wparam, lparam);
        }
    }
};

// Bit 30 of WM_KEYDOWN's lParam: the key was already down, so the message is an auto-repeat.
constexpr LPARAM key_was_down = LPARAM{1} << 30;

// A click needs a press that began on this button and a release that still counts: mouse capture
// marks a mouse press, space_down a keyboard press. Losing the focus or a change of the enabled
// state cancels both.
struct Button : win32::BaseWindow<Button> {
    static constexpr bool owned_by_window = true;
    ButtonLook look;
    bool pressed = false; // drawn pushed in: mouse held over it, or space held
    bool hover = false;   // the mouse is over it
    // A press of space that began here and has been neither released nor cancelled; it also keeps
    // the button drawn pushed in when mouse capture ends.
    bool space_down = false;

    static void notify_click(HWND button) {
        // Sent in the form a standard button uses, with the control's id in the low word and
        // BN_CLICKED in the high word. The parent handles it before this call returns.
        SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }

    static bool contains(HWND button, LPARAM point) {
        RECT client{};
        GetClientRect(button, &client);
        // While the mouse is captured, coordinates can be negative, and LOWORD alone is unsigned:
        // the cast turns 0xFFFB into -5, where 65531 would otherwise result.
        const POINT where{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
        return PtInRect(&client, where) != FALSE;
    }

    void set_pressed(HWND button, bool now_pressed) {
        if (pressed != now_pressed) {
            pressed = now_pressed;
            InvalidateRect(button, nullptr, FALSE);
        }
    }

    void paint(HWND button, HDC dc, const RECT& client) const {
        const bool disabled = !IsWindowEnabled(button);
        // Disabled wins over both other states. A press by space shows the hover colours even with
        // the mouse elsewhere.
        const bool hot = !disabled && (hover || pressed);
        const appearance::Rgb face = disabled ? look.disabled_fill
                                     : hot    ? look.hover_fill
                                              : look.fill;
        const appearance::Rgb text = disabled ? look.disabled_text
                                     : hot    ? look.hover_text
                                              : look.text;
        fill_rounded_rect(dc, client, look.corner_radius, colorref(face),
                          colorref(look.background));
        if (look.border_width > 0) {
            outline_rounded_rect(dc, client, look.corner_radius, look.border_width, colorref(text));
        }

        RECT box = client;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colorref(text));
        {
            const win32::Selection font = win32::select_object(dc, look.font);
            DrawTextW(dc, window_text(button).c_str(), -1, &box,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }

        // A solid ring inside the edge: in High Contrast in the text's colour, which the theme
        // sets apart from the fill; otherwise whichever of white and black stands out more.
        const bool focus_shown =
            (SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
        // Windows can hide focus marks until the keyboard is used; the ring follows that state.
        if (GetFocus() == button && focus_shown) {
            const int width = look.focus_ring_width;
            RECT ring = client;
            // With a ring width of 2, the ring starts 4 pixels inside the edge and takes up the
            // next 2, leaving a band of the face around it.
            InflateRect(&ring, -2 * width, -2 * width);
            outline_rounded_rect(
                dc, ring, look.corner_radius / 2, width,
                colorref(look.ring_in_text_colour ? text : appearance::focus_ring_colour(face)));
        }
    }

    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
        const HWND button = window();
        switch (message) {
        case WM_PAINT:
            paint_client(button, [&](HDC dc, const RECT& client) { paint(button, dc, client); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            // Tells the dialog keyboard handling that this is a push button but not the default
            // one.
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(look.font);
        case WM_LBUTTONDOWN:
            SetFocus(button);
            // Capture brings the release here even when the mouse has left the button by then.
            SetCapture(button);
            set_pressed(button, true);
            return 0;
        case WM_MOUSEMOVE:
            // Leave tracking ends once WM_MOUSELEAVE is delivered, so it is requested again on the
            // first move after each entry.
            if (!hover) {
                hover = true;
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, button, 0};
                TrackMouseEvent(&track);
                InvalidateRect(button, nullptr, FALSE);
            }
            if (GetCapture() == button) {
                // Dragging off the button lets it spring up, and dragging back pushes it in again,
                // all within the same press.
                set_pressed(button, contains(button, lparam));
            }
            return 0;
        case WM_MOUSELEAVE:
            hover = false;
            InvalidateRect(button, nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == button) {
                // This must be worked out before ReleaseCapture, which sends WM_CAPTURECHANGED and
                // so resets pressed.
                const bool clicked = pressed && contains(button, lparam);
                ReleaseCapture();
                if (clicked) {
                    notify_click(button);
                }
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Also reached when another window takes the capture: the mouse press is dropped,
            // while a held space keeps the button down.
            set_pressed(button, space_down);
            return 0;
        case WM_KEYDOWN:
            // Auto-repeats are ignored, so a space already held when the focus arrives does not
            // start a press.
            if (wparam == VK_SPACE && (lparam & key_was_down) == 0) {
                space_down = true;
                set_pressed(button, true);
            }
            return 0;
        case WM_KEYUP:
            // A release whose press went to another control finds space_down false and clicks
            // nothing.
            if (wparam == VK_SPACE && space_down) {
                space_down = false;
                set_pressed(button, false);
                notify_click(button);
            }
            return 0;
        case WM_KILLFOCUS:
        case WM_ENABLE:
            // Cleared before the capture is released, because the WM_CAPTURECHANGED handler copies
            // space_down into pressed.
            space_down = false;
            if (GetCapture() == button) {
                ReleaseCapture();
            }
            set_pressed(button, false);
            // set_pressed repaints only on a change of pressed, but the focus ring or the disabled
            // colours may have to change as well.
            InvalidateRect(button, nullptr, FALSE);
            return 0;
        case WM_SETFOCUS:
        case WM_UPDATEUISTATE:
            InvalidateRect(button, nullptr, FALSE);
            // The message goes on to the default procedure, which for WM_UPDATEUISTATE records the
            // new state. The repaint is only queued, so it sees that state.
            break;
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcW(button, message, wparam, lparam);
            InvalidateRect(button, nullptr, FALSE);
            return result;
        }
        case BM_CLICK:
            // A sent message reaches a disabled window too, unlike mouse and keyboard input, so
            // the state is checked here.
            if (IsWindowEnabled(button)) {
                notify_click(button);
            }
            return 0;
        case WM_GETOBJECT:
            return accessible_object(button, wparam, lparam, L"Button");
        default:
            break;
        }
        return DefWindowProcW(button, message, wparam, lparam);
    }
};

// Does nothing for a window without a state object. The look is copied, but its fonts are bare
// handles that nothing here deletes, so the caller must keep them alive while the control uses
// them.
template <typename State, typename Look> void set_look(HWND control, const Look& look) {
    if (State* state = State::from(control)) {
        state->look = look;
        InvalidateRect(control, nullptr, FALSE);
    }
}

} // namespace

COLORREF colorref(appearance::Rgb rgb) {
    // Rgb holds red in its high byte and COLORREF in its low byte: 0x112233 becomes 0x00332211.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

appearance::Rgb rgb_from(COLORREF colour) {
    // The inverse of colorref: 0x00332211 becomes 0x112233 again.
    return (appearance::Rgb{GetRValue(colour)} << 16) | (appearance::Rgb{GetGValue(colour)} << 8) |
           appearance::Rgb{GetBValue(colour)};
}

bool register_widget_classes(HINSTANCE instance) {
    // Stops at the first refusal, leaving the later classes unregistered. The frame asks for a
    // full repaint on every change of size, since its rounded corners move with its edges.
    return register_control_class(instance, label_class_name, Label::window_proc) &&
           register_control_class(instance, button_class_name, Button::window_proc) &&
           register_control_class(instance, frame_class_name, Frame::window_proc,
                                  CS_HREDRAW | CS_VREDRAW);
}

void set_label_look(HWND label, const LabelLook& look) {
    set_look<Label>(label, look);
}

void set_button_look(HWND button, const ButtonLook& look) {
    set_look<Button>(button, look);
}

void set_frame_look(HWND frame, const FrameLook& look) {
    set_look<Frame>(frame, look);
}
