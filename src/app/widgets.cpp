/*
 * Implements a label and a push button as window classes whose procedures handle behaviour and
 * send the drawing to the parent as WM_DRAWITEM. Button input changes a ButtonState held per
 * window; a change invalidates the control, and the next WM_PAINT turns the state into ODS_ flags.
 * Clicks by mouse, space key or BM_CLICK all end in notify_click, which sends the parent
 * WM_COMMAND. The state lives from WM_NCCREATE to WM_NCDESTROY, and messages outside that span get
 * default handling. The classes must be registered before a control is created.
 */
#include "widgets.h"

#include <oleacc.h>

#include "diagnostics/module_function_windows.h"

namespace {

// Lets screen readers see a control as the standard one it stands in for (its role, its name
// from the window text and, for a button, its default action, which sends BM_CLICK). oleacc.dll
// is loaded only when a client asks.
LRESULT accessible_object(HWND control, WPARAM wparam, LPARAM lparam,
                          const wchar_t* standard_class) {
    // Object IDs are signed 32-bit values and OBJID_CLIENT is negative, so the cast drops the
    // upper half of a 64-bit lparam before comparing.
    if (static_cast<LONG>(lparam) != OBJID_CLIENT) {
        return DefWindowProcW(control, WM_GETOBJECT, wparam, lparam);
    }
    using CreateProxyFunction = HRESULT(WINAPI*)(HWND, LPCWSTR, LONG, REFIID, void**);
    using ResultFunction = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    // Loaded on the first request and never freed, so the function pointers stay valid. A failed
    // load is remembered too and not tried again.
    static const HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
    const auto create_proxy =
        diagnostics::module_function<CreateProxyFunction>(oleacc, "CreateStdAccessibleProxyW");
    const auto result_from_object =
        diagnostics::module_function<ResultFunction>(oleacc, "LresultFromObject");
    IAccessible* object = nullptr;
    if (create_proxy == nullptr || result_from_object == nullptr ||
        FAILED(create_proxy(control, standard_class, OBJID_CLIENT, __uuidof(IAccessible),
                            reinterpret_cast<void**>(&object)))) {
        return DefWindowProcW(control, WM_GETOBJECT, wparam, lparam);
    }
    // LresultFromObject takes its own reference, so the one from create_proxy is released
    // afterwards.
    const LRESULT result = result_from_object(__uuidof(IAccessible), wparam, object);
    object->Release();
    return result;
}

// Has the parent draw the control, as for an owner-drawn standard control.
void paint_through_parent(HWND control, UINT control_type, UINT state) {
    PAINTSTRUCT paint{};
    // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
    const HDC dc = BeginPaint(control, &paint);
    DRAWITEMSTRUCT item{};
    item.CtlType = control_type;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(control));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = control;
    item.hDC = dc;
    GetClientRect(control, &item.rcItem);
    // Sent, not posted: `item` is on this stack and the DC ends with EndPaint, so the parent must
    // finish drawing before this returns.
    SendMessageW(GetParent(control), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    EndPaint(control, &paint);
}

LRESULT CALLBACK label_proc(HWND label, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint_through_parent(label, ODT_STATIC, IsWindowEnabled(label) ? 0 : ODS_DISABLED);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased, which avoids flicker but leaves the parent to fill the
        // whole rectangle.
        return 1;
    case WM_SETTEXT: {
        // The default procedure stores the text, so it runs before the repaint is requested.
        const LRESULT result = DefWindowProcW(label, message, wparam, lparam);
        InvalidateRect(label, nullptr, FALSE);
        return result;
    }
    case WM_NCHITTEST:
        // Lets mouse input fall through to the window beneath, normally the parent.
        return HTTRANSPARENT;
    case WM_GETOBJECT:
        return accessible_object(label, wparam, lparam, L"Static");
    default:
        return DefWindowProcW(label, message, wparam, lparam);
    }
}

struct ButtonState {
    bool pressed = false; // drawn pushed in: mouse held over it, or space held
    bool hover = false;   // the mouse is over it
    // Set from the space key going down until it comes up. Kept apart from `pressed` so that
    // losing the mouse capture does not release a button still held by the key.
    bool space_down = false;
};

void notify_click(HWND button) {
    // The parent runs its handler inside this call and may disable or destroy the button, so the
    // callers do not touch the state afterwards.
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

bool contains(HWND button, LPARAM point) {
    RECT client{};
    GetClientRect(button, &client);
    // While the mouse is captured, points left of or above the button are negative: a low word of
    // 0xFFFB has to read as -5, not 65531.
    const POINT where{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    return PtInRect(&client, where) != FALSE;
}

void set_pressed(HWND button, ButtonState& state, bool pressed) {
    // Mouse moves report the same value again and again; only a change repaints.
    if (state.pressed != pressed) {
        state.pressed = pressed;
        InvalidateRect(button, nullptr, FALSE);
    }
}

UINT draw_state(HWND button, const ButtonState& state) {
    UINT result = 0;
    if (!IsWindowEnabled(button)) {
        result |= ODS_DISABLED;
    }
    if (state.pressed) {
        result |= ODS_SELECTED;
    }
    if (state.hover) {
        result |= ODS_HOTLIGHT;
    }
    if (GetFocus() == button) {
        result |= ODS_FOCUS;
    }
    // Windows hides focus cues until the keyboard is used for navigation; this passes that on to
    // the parent's drawing.
    if ((SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0) {
        result |= ODS_NOFOCUSRECT;
    }
    return result;
}

LRESULT CALLBACK button_proc(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // The message still goes on to DefWindowProcW below, which stores the window text and
        // returns the TRUE that creation needs.
        SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ButtonState));
    }
    auto* state = reinterpret_cast<ButtonState*>(GetWindowLongPtrW(button, GWLP_USERDATA));
    if (state == nullptr) {
        return DefWindowProcW(button, message, wparam, lparam);
    }
    switch (message) {
    case WM_NCDESTROY:
        // Cleared before the delete, so that a later message finds null instead of a dangling
        // pointer.
        SetWindowLongPtrW(button, GWLP_USERDATA, 0);
        delete state;
        break;
    case WM_PAINT:
        paint_through_parent(button, ODT_BUTTON, draw_state(button, *state));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        // Reports a push button that is not the default one. No keys are asked for, so Tab and
        // Enter stay with dialog navigation.
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case WM_LBUTTONDOWN:
        SetFocus(button);
        // With the capture, the button gets the mouse-up even when it happens outside.
        SetCapture(button);
        set_pressed(button, *state, true);
        return 0;
    case WM_MOUSEMOVE:
        if (!state->hover) {
            state->hover = true;
            // A leave request serves once, so it is made anew on each entry, when `hover` is
            // false.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, button, 0};
            TrackMouseEvent(&track);
            InvalidateRect(button, nullptr, FALSE);
        }
        if (GetCapture() == button) {
            // Dragging off the button lets it up and dragging back pushes it in again.
            set_pressed(button, *state, contains(button, lparam));
        }
        return 0;
    case WM_MOUSELEAVE:
        state->hover = false;
        InvalidateRect(button, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == button) {
            // Worked out before ReleaseCapture, which sends WM_CAPTURECHANGED at once and so
            // clears `pressed`.
            const bool clicked = state->pressed && contains(button, lparam);
            ReleaseCapture();
            if (clicked) {
                notify_click(button);
            }
        }
        return 0;
    case WM_CAPTURECHANGED:
        set_pressed(button, *state, state->space_down);
        return 0;
    case WM_KEYDOWN:
        // Bit 30 is set on auto-repeat, so only the first key-down of a held space counts.
        if (wparam == VK_SPACE && (lparam & 0x40000000) == 0) {
            state->space_down = true;
            set_pressed(button, *state, true);
        }
        return 0;
    case WM_KEYUP:
        if (wparam == VK_SPACE && state->space_down) {
            // Both flags are reset before the parent is told, since its handler may change or
            // destroy the button.
            state->space_down = false;
            set_pressed(button, *state, false);
            notify_click(button);
        }
        return 0;
    case WM_KILLFOCUS:
    case WM_ENABLE:
        // Cancels a press without a click. This goes first, because ReleaseCapture triggers
        // WM_CAPTURECHANGED, which would otherwise keep the button pushed in.
        state->space_down = false;
        if (GetCapture() == button) {
            ReleaseCapture();
        }
        set_pressed(button, *state, false);
        InvalidateRect(button, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
    case WM_UPDATEUISTATE:
        InvalidateRect(button, nullptr, FALSE);
        // The default procedure has to see WM_UPDATEUISTATE, as it is what updates the flags that
        // draw_state queries.
        break;
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(button, message, wparam, lparam);
        InvalidateRect(button, nullptr, FALSE);
        return result;
    }
    case BM_CLICK:
        // A sent message reaches a disabled window too, unlike mouse and keyboard input.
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

} // namespace

bool register_widget_classes(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // Checking the button class is enough: it is registered last and only after the label
    // succeeded.
    if (GetClassInfoExW(instance, button_class_name, &existing)) {
        return true;
    }
    WNDCLASSEXW label{};
    label.cbSize = sizeof label;
    label.lpfnWndProc = label_proc;
    label.hInstance = instance;
    label.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    label.lpszClassName = label_class_name;
    WNDCLASSEXW button = label;
    button.lpfnWndProc = button_proc;
    button.lpszClassName = button_class_name;
    return RegisterClassExW(&label) != 0 && RegisterClassExW(&button) != 0;
}
