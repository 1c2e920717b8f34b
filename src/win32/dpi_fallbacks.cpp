#include "win32/owners.h"
#include "win32/run_time_functions.h"

// The DPI functions' fallbacks, in a file of their own: they import user32 and gdi32, which the
// console program, linking the tables, must not load.

namespace win32 {

namespace {

UINT logical_dpi(HWND window) {
    const WindowDc dc = get_dc(window);
    return static_cast<UINT>(GetDeviceCaps(dc.get().dc, LOGPIXELSY));
}

} // namespace

UINT screen_dpi() {
    return logical_dpi(nullptr);
}

UINT dpi_for_window(HWND window) {
    const auto get_dpi_for_window = user32().get_dpi_for_window;
    return get_dpi_for_window != nullptr ? get_dpi_for_window(window) : logical_dpi(window);
}

RECT window_frame(DWORD style, DWORD ex_style, UINT dpi) {
    const auto adjust_for_dpi = user32().adjust_window_rect_ex_for_dpi;
    RECT frame{};
    if (adjust_for_dpi == nullptr || !adjust_for_dpi(&frame, style, FALSE, ex_style, dpi)) {
        frame = {};
        AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    }
    return frame;
}

int system_metric_for_dpi(int metric, UINT dpi) {
    const auto metrics_for_dpi = user32().get_system_metrics_for_dpi;
    return metrics_for_dpi != nullptr ? metrics_for_dpi(metric, dpi) : GetSystemMetrics(metric);
}

} // namespace win32
