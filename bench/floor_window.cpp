// The floor of the start-up benchmark: the window's six widgets made the cheapest honest way.
// Standard STATIC and BUTTON controls and one RICHEDIT50W in the window's places, the same fonts
// and colours, the rounded frame painted in WM_PAINT, the same DPI awareness and build flags;
// none of the window's own drawing, emoji fonts or layout by measured text.

#include <windows.h>
#include <richedit.h>

#include <initializer_list>

namespace {

// The four colours are shared out by who paints: window_proc uses window_fill and frame_fill
// through the two brushes, while the rich edit control gets results_fill by message.
constexpr COLORREF window_fill = RGB(0x24, 0x24, 0x24);
constexpr COLORREF frame_fill = RGB(0x1E, 0x1E, 0x1E);
constexpr COLORREF results_fill = RGB(0x12, 0x12, 0x12);
constexpr COLORREF text_colour = RGB(0xDC, 0xE4, 0xEE);

// WS_CLIPCHILDREN keeps the parent's erasing and frame painting out of the areas its controls
// cover.
constexpr DWORD window_style =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD window_ex_style = WS_EX_CONTROLPARENT;

// WinMain replaces this once, before the first call of px or font; a size scaled earlier would be
// computed for 96 dpi and not match the rest.
UINT dpi = 96;
HBRUSH window_brush = nullptr;
HBRUSH frame_brush = nullptr;

// Scales a length given for 96 dpi. MulDiv rounds to the nearest integer: at 144 dpi px(30) is 45,
// and px(15) is 22.5, rounded to 23.
int px(int pixels) {
    return MulDiv(pixels, static_cast<int>(dpi), 96);
}

// The negative height asks for the character height without internal leading, so size 24 at 144
// dpi becomes -36. The caller owns the font and has to delete it.
HFONT font(const wchar_t* face, int size, bool bold, bool italic, BYTE pitch_and_family) {
    return CreateFontW(-px(size), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       pitch_and_family, face);
}

// Takes a rectangle by its corners in the parent's client coordinates and converts it to the
// position and size that CreateWindowExW expects. The control does not take ownership of the font,
// so the font must outlive it.
HWND child(const wchar_t* window_class, const wchar_t* text, DWORD style, RECT place, HWND parent,
           HFONT shown_in) {
    const HWND control =
        CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                        place.right - place.left, place.bottom - place.top, parent, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(shown_in), FALSE);
    return control;
}

// Both the painting in WM_PAINT and the placing of the controls in WinMain start from this
// rectangle, so the controls stay inside the frame when it is moved.
RECT frame_place() {
    return RECT{px(30), px(98), px(570), px(440)};
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    // The class has no background brush, so the fill happens here; returning 1 tells Windows that
    // the background is already erased.
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, window_brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        const RECT frame = frame_place();
        // The previous brush and pen are kept and put back before EndPaint, so frame_brush is not
        // left selected in a device context.
        const HGDIOBJ old_brush = SelectObject(dc, frame_brush);
        // Without a pen RoundRect draws no outline, only the filled shape.
        const HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
        RoundRect(dc, frame.left, frame.top, frame.right, frame.bottom, px(30), px(30));
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        EndPaint(window, &paint);
        return 0;
    }
    // The returned brush fills the control's background and SetBkColor fills behind its letters,
    // so both need the same colour. The brush stays owned by this program.
    case WM_CTLCOLORSTATIC:
        SetTextColor(reinterpret_cast<HDC>(wparam), text_colour);
        SetBkColor(reinterpret_cast<HDC>(wparam), frame_fill);
        return reinterpret_cast<LRESULT>(frame_brush);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Loading this library registers the RICHEDIT50W class, so it has to come before the results
    // control is created.
    const HMODULE rich_edit =
        LoadLibraryExW(L"Msftedit.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);

    const HDC screen = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    window_brush = CreateSolidBrush(window_fill);
    frame_brush = CreateSolidBrush(frame_fill);
    const HFONT label_font = font(L"Arial", 24, true, false, VARIABLE_PITCH | FF_SWISS);
    const HFONT status_font = font(L"Arial", 16, true, false, VARIABLE_PITCH | FF_SWISS);
    const HFONT tip_font = font(L"Arial", 13, false, true, VARIABLE_PITCH | FF_SWISS);
    const HFONT button_font = font(L"Arial", 15, true, false, VARIABLE_PITCH | FF_SWISS);
    const HFONT results_font = font(L"Consolas", 12, false, false, FIXED_PITCH | FF_MODERN);

    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = L"FloorWindow";
    RegisterClassExW(&window_class);

    // Starts from the wanted client area and grows it by the caption and borders. The left and top
    // edges can become negative, so the outer size is taken as differences.
    RECT frame{0, 0, px(600), px(550)};
    AdjustWindowRectEx(&frame, window_style, FALSE, window_ex_style);
    const HWND window =
        CreateWindowExW(window_ex_style, L"FloorWindow", L"Talvor Pro Diagnostic & Stress Analyzer",
                        window_style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);

    const RECT inside = frame_place();
    // Turns offsets from the frame's corner into client coordinates: at 96 dpi in_frame(15, 15,
    // 525, 34) gives 45, 113, 555, 132.
    const auto in_frame = [&inside](int left, int top, int right, int bottom) {
        return RECT{inside.left + px(left), inside.top + px(top), inside.left + px(right),
                    inside.top + px(bottom)};
    };
    child(L"STATIC", L"\U0001F6E1\uFE0F Talvor Pro Diagnostic", SS_CENTER,
          RECT{0, px(20), px(600), px(48)}, window, label_font);
    child(L"STATIC", L"Ready to Scan System", SS_CENTER, in_frame(15, 15, 525, 34), window,
          status_font);
    const HWND results = child(
        MSFTEDIT_CLASS, L"", WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY,
        in_frame(28, 67, 512, 271), window, results_font);
    // A zero wparam makes the control use the colour in lparam instead of the system's window
    // colour.
    SendMessageW(results, EM_SETBKGNDCOLOR, 0, results_fill);
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    // The mask limits the change to the text colour, so the font set by child stays.
    format.dwMask = CFM_COLOR;
    format.crTextColor = text_colour;
    SendMessageW(results, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    child(L"STATIC", L"", SS_CENTER, in_frame(15, 299, 525, 315), window, tip_font);
    child(L"BUTTON", L"RUN FULL DIAGNOSTIC", WS_TABSTOP | BS_DEFPUSHBUTTON,
          RECT{px(180), px(480), px(420), px(530)}, window, button_font);

    ShowWindow(window, show_command);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Handles Tab between the WS_TABSTOP controls and Enter for the default button. A message
        // it has handled must not be dispatched a second time.
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The loop above ends after the window is destroyed, so no control still uses these fonts and
    // brushes.
    for (const HGDIOBJ object :
         {static_cast<HGDIOBJ>(label_font), static_cast<HGDIOBJ>(status_font),
          static_cast<HGDIOBJ>(tip_font), static_cast<HGDIOBJ>(button_font),
          static_cast<HGDIOBJ>(results_font), static_cast<HGDIOBJ>(window_brush),
          static_cast<HGDIOBJ>(frame_brush)}) {
        DeleteObject(object);
    }
    FreeLibrary(rich_edit);
    return 0;
}
