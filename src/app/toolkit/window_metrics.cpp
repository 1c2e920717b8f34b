/*
 * Measures and places windows through Win32 calls, with geometry passed in and out as layout::Size
 * and layout::Rect. The placing path runs from a window to its monitor, on to that monitor's work
 * area and through layout::place_inside, and the window moves only when the result differs from
 * where it stands. Nothing is remembered between calls: sizes are read from the system each time,
 * and loaded icons are kept by the WindowIcons that the caller passes. The two registration
 * functions look a class name up first, so a repeated call leaves the existing class alone.
 */
#include "window_metrics.h"

#include <utility>

#include "win32/failure.h"
#include "win32/run_time_functions.h"
#include "win32/wide_text.h"

namespace {

// DwmSetWindowAttribute's dark title bar: DWMWA_USE_IMMERSIVE_DARK_MODE from Windows 10 20H1
// (build 19041), and the same attribute under its earlier number from 1809 (build 17763) to 1909.
// Named here because older SDKs define neither.
constexpr DWORD dark_title_bar_attribute = 20;
constexpr DWORD dark_title_bar_attribute_before_20h1 = 19;

} // namespace

layout::Size frame_size(DWORD style, DWORD ex_style, UINT dpi) {
    const RECT frame = win32::window_frame(style, ex_style, dpi);
    // Subtracting gives both sides together, whatever the sign of the near edge: left -8 and right
    // 8 make a frame width of 16.
    return {frame.right - frame.left, frame.bottom - frame.top};
}

layout::Rect work_area_of(HMONITOR monitor) {
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is filled in first.
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) {
        // Reached when the handle no longer names a monitor, for example after a display is
        // unplugged.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0); // the primary monitor's
    }
    return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

HMONITOR monitor_of(HWND window) {
    return MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
}

void resize_client(HWND window, layout::Size wanted) {
    RECT outer{};
    RECT client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    if (client.right == wanted.width && client.bottom == wanted.height) {
        return;
    }
    // The frame is never measured: the outer size changes by what the client area lacks. An outer
    // width of 816 with a client width of 800 and 1000 wanted gives 816 + 1000 - 800 = 1016.
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + wanted.width - client.right,
                 outer.bottom - outer.top + wanted.height - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void keep_inside_work_area(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    const layout::Rect placed = layout::place_inside(
        {outer.left, outer.top, outer.right, outer.bottom}, work_area_of(monitor_of(window)));
    // Just the position is compared and applied; the window keeps its size even if the placed
    // rectangle has another.
    if (placed.left != outer.left || placed.top != outer.top) {
        SetWindowPos(window, nullptr, placed.left, placed.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void move_to(HWND control, const layout::Rect& rect) {
    MoveWindow(control, rect.left, rect.top, rect.width(), rect.height(), TRUE);
}

int line_height(HDC dc, HFONT font) {
    // GetTextMetricsW reports on the font selected into the DC, so this comes first. The result
    // needs a name, because a temporary would be destroyed before the measuring call.
    const win32::Selection selected = win32::select_object(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Ascent plus descent, without the extra leading between lines; 0 if the metrics could not be
    // read.
    return metrics.tmHeight;
}

int text_width(HDC dc, HFONT font, std::wstring_view text) {
    const win32::Selection selected = win32::select_object(dc, font);
    SIZE size{};
    // The length is passed explicitly, so the view needs no terminating null. Line breaks do not
    // start a new line here: the text is measured as one row.
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void set_text(HWND control, std::string_view utf8) {
    SetWindowTextW(control, win32::to_wide(utf8).c_str()); // the control redraws itself
}

void darken_title_bar(HWND window, const appearance::Palette& palette) {
    // The attribute is a four-byte BOOL, hence not a bool. FALSE is sent too, so that a window
    // goes back to a light bar when the palette changes.
    const BOOL dark = palette.mode == appearance::Mode::dark && !palette.high_contrast;
    // The second number is tried when the first is refused. Its own result is ignored, since the
    // title bar is only decoration.
    if (FAILED(win32::set_window_attribute(window, dark_title_bar_attribute, &dark, sizeof dark))) {
        win32::set_window_attribute(window, dark_title_bar_attribute_before_20h1, &dark,
                                    sizeof dark);
    }
}

void load_window_icons(HWND window, HINSTANCE instance, int icon_id, UINT dpi, WindowIcons& icons) {
    // Without LR_SHARED each loaded icon belongs to the caller, so it goes straight into a
    // win32::Icon. The metrics are taken at the window's DPI, not the system's.
    const auto load = [&](int width_metric, int height_metric) {
        return win32::Icon(static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(icon_id), IMAGE_ICON,
                       win32::system_metric_for_dpi(width_metric, dpi),
                       win32::system_metric_for_dpi(height_metric, dpi), LR_DEFAULTCOLOR)));
    };
    win32::Icon big = load(SM_CXICON, SM_CYICON);
    win32::Icon small = load(SM_CXSMICON, SM_CYSMICON);
    // If a size fails to load, the window and `icons` both keep the icon they had for it.
    if (big) {
        // WM_SETICON does not hand over ownership, so `icons` has to outlive the window's use of
        // the handles.
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
        icons.big = std::move(big);
    }
    if (small) {
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
        icons.small = std::move(small);
    }
}

void register_program_window_class(HINSTANCE instance, const wchar_t* class_name,
                                   WNDPROC window_proc, int icon_id) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // Registering a name twice fails, which would throw below. Only the name is looked up: a later
    // call with another procedure or icon keeps the first registration.
    if (GetClassInfoExW(instance, class_name, &existing)) {
        return;
    }
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(icon_id));
    // LR_SHARED leaves the icon to the system, so nothing here has to destroy it.
    window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(icon_id),
                                                         IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                         GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = class_name;
    if (!RegisterClassExW(&window_class)) {
        throw win32::Failure(win32::describe_last_error("Cannot register the window"));
    }
}

bool register_control_class(HINSTANCE instance, const wchar_t* class_name, WNDPROC window_proc,
                            UINT style) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // An existing class counts as success, and keeps the style and procedure it was first
    // registered with.
    if (GetClassInfoExW(instance, class_name, &existing)) {
        return true;
    }
    WNDCLASSEXW control_class{};
    control_class.cbSize = sizeof control_class;
    control_class.style = style;
    control_class.lpfnWndProc = window_proc;
    control_class.hInstance = instance;
    control_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    control_class.lpszClassName = class_name;
    return RegisterClassExW(&control_class) != 0;
}

void drop_queued_input() {
    MSG message;
    // The loop body is empty because PM_REMOVE itself discards the message. The null window covers
    // all windows of the calling thread.
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    // This range holds client-area mouse messages; clicks on a title bar have other numbers and
    // stay queued.
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}
