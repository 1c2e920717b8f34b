/*
 * Builds the diagnostic's window from Win32 controls, paints its labels, frame and button itself,
 * and runs the message loop. run_talvor_checker sets the appearance, constructs the object and
 * pumps messages until the window is destroyed. Windows calls the two static procedures, which
 * find the object through GWLP_USERDATA and pass messages to its handlers; a click on the button
 * ends in run_pro_check, which runs the diagnostic on the same thread and writes the outcome into
 * the controls. Placing and painting share dpi_, the fonts and results_box_, so a change of DPI
 * goes through apply_dpi, which renews them together.
 */
#include "talvor_checker.h"

#include <windows.h>
#include <dwmapi.h>
#include <richedit.h>

#include <algorithm>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "diagnostics/diagnostic.h"
#include "diagnostics/module_function_windows.h"
#include "diagnostics/probes.h"
#include "diagnostics/report.h"
#include "diagnostics/wide_text_windows.h"
#include "emoji_text.h"
#include "fonts.h"
#include "line_ends.h"
#include "rounded_rect.h"
#include "widgets.h"

namespace {

constexpr const wchar_t* frame_class_name = L"TalvorProFrame";
constexpr const wchar_t* window_title = L"Talvor Pro Diagnostic & Stress Analyzer";
constexpr const char* header_text = "\U0001F6E1\uFE0F Talvor Pro Diagnostic";
constexpr const char* ready_text = "Ready to Scan System";
constexpr const wchar_t* run_label = L"RUN FULL DIAGNOSTIC";
constexpr const wchar_t* running_label = L"Analyzing Hardware...";
constexpr const wchar_t* rerun_label = L"RE-RUN ANALYZER";

// Sizes in pixels at 96 DPI.
constexpr int client_width = 600;
constexpr int client_height = 550;
constexpr int frame_corner_radius = 15;
constexpr int button_corner_radius = 8;
constexpr int results_height = 220;
constexpr int results_padding = 8;
constexpr int results_corner_radius = 6;
constexpr int button_height = 50;
constexpr int button_min_width = 140;
constexpr int button_padding = 24;

constexpr appearance::Rgb frame_fill = 0x1E1E1E;
constexpr appearance::Rgb results_fill = 0x121212;
constexpr appearance::Rgb tip_colour = 0x2CC985;

constexpr FontSpec label_font{Typeface::arial, 24, true};
constexpr FontSpec status_font{Typeface::arial, 16, true};
constexpr FontSpec results_font{Typeface::consolas, 12};
constexpr FontSpec tip_font{Typeface::arial, 13, false, true};
constexpr FontSpec button_font{Typeface::arial, 15, true};

// Used both to create the window and to work out its outer size, so the two cannot disagree about
// the caption and borders. WS_VISIBLE is absent: the window stays hidden until run_talvor_checker
// shows it.
constexpr DWORD window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                               WS_CLIPCHILDREN; // no sizing border, no maximise box
// Lets dialog navigation look for tab stops inside child windows. The frame gets the same style,
// without which Tab would not reach the results box inside it.
constexpr DWORD window_ex_style = WS_EX_CONTROLPARENT;

// Rgb holds red in the high byte, COLORREF holds it in the low byte. For example 0x2CC985 splits
// into red 0x2C, green 0xC9 and blue 0x85 and becomes 0x0085C92C. A palette value handed to GDI
// without this would swap red and blue.
COLORREF colour(appearance::Rgb rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Looks up functions that older Windows versions lack, so that the program still starts there;
// callers must test the result for null. user32.dll is already in the process, so its handle is
// borrowed and not released.
template <typename Function> Function user32_function(const char* name) {
    return diagnostics::module_function<Function>(GetModuleHandleW(L"user32.dll"), name);
}

// Per-monitor DPI where Windows 10 offers it, the system DPI before that.
UINT dpi_for(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // Looked up on the first call and kept, null included, for later calls.
    static const auto get_dpi_for_window =
        user32_function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (get_dpi_for_window != nullptr) {
        return get_dpi_for_window(window);
    }
    const HDC dc = GetDC(window);
    const UINT dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(window, dc);
    return dpi;
}

// Gives the outer size for a wanted client area. The adjust call moves the left and top edges
// below zero, so the size is a difference, not right and bottom: with 8-pixel borders and a
// 31-pixel top, a 600 by 550 area becomes (-8, -31, 608, 558), which is 616 by 589.
SIZE window_size_for_client(int width, int height, UINT dpi) {
    using AdjustFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust_for_dpi = user32_function<AdjustFunction>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, width, height};
    if (adjust_for_dpi != nullptr) {
        adjust_for_dpi(&rect, window_style, FALSE, window_ex_style, dpi);
    } else {
        AdjustWindowRectEx(&rect, window_style, FALSE, window_ex_style);
    }
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Ascent plus descent of the font in pixels, measured on a screen DC because no window is being
// painted at this point. The inner scope puts the DC's old font back before the DC is released.
int line_height(HFONT font) {
    const HDC screen = GetDC(nullptr);
    TEXTMETRICW metrics{};
    {
        SelectedObject selected(screen, font);
        GetTextMetricsW(screen, &metrics);
    }
    ReleaseDC(nullptr, screen);
    return metrics.tmHeight;
}

// Width in pixels of the text set on a single line, without any padding; layout adds the button's
// padding itself.
int text_width(HFONT font, const wchar_t* text) {
    const HDC screen = GetDC(nullptr);
    SIZE size{};
    {
        SelectedObject selected(screen, font);
        GetTextExtentPoint32W(screen, text, static_cast<int>(wcslen(text)), &size);
    }
    ReleaseDC(nullptr, screen);
    return size.cx;
}

void register_classes(HINSTANCE instance, WNDPROC window_proc, WNDPROC frame_proc) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // The classes belong to the process, not to one object. A second TalvorProChecker finds them
    // registered and leaves, since registering the same name again would fail.
    if (GetClassInfoExW(instance, TalvorProChecker::class_name, &existing)) {
        return;
    }
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.hIconSm = window_class.hIcon;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = TalvorProChecker::class_name;
    // The frame shares the instance, the cursor and the absence of a background brush with the
    // main window; what follows replaces the parts that differ.
    WNDCLASSEXW frame_class = window_class;
    // A change of size repaints the whole frame. Otherwise the rounded corners drawn for the old
    // size would stay in the part that Windows considers still valid.
    frame_class.style = CS_HREDRAW | CS_VREDRAW;
    frame_class.lpfnWndProc = frame_proc;
    frame_class.hIcon = nullptr;
    frame_class.hIconSm = nullptr;
    frame_class.lpszClassName = frame_class_name;
    if (!RegisterClassExW(&window_class) || !RegisterClassExW(&frame_class) ||
        !register_widget_classes(instance)) {
        throw std::runtime_error(diagnostics::describe_last_error("Cannot register the window"));
    }
}

// Gives a control dark scroll bars where Windows offers them. uxtheme.dll is loaded on first use,
// when the results box first gets text: it has no scroll bar before, and loading the library at
// start-up is costly on some systems.
void use_dark_scroll_bars(HWND control) {
    using SetWindowThemeFunction = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    // The library is not unloaded, because the static pointer into it is used again on later runs.
    static const auto set_window_theme = diagnostics::module_function<SetWindowThemeFunction>(
        LoadLibraryW(L"uxtheme.dll"), "SetWindowTheme");
    if (set_window_theme != nullptr) {
        set_window_theme(control, L"DarkMode_Explorer", nullptr);
    }
}

// Clicks and key presses that queued up while a run held the thread were meant for a button
// that was disabled then; delivered now, they would start another run.
void drop_queued_input() {
    // The null window covers all windows of this thread. The ranges take keyboard and client-area
    // mouse messages; clicks on the title bar have numbers outside them and stay queued, as do
    // timers.
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

} // namespace

// The palette is read once here, so the appearance mode and theme must be set before construction.
// Members are initialised in the order of their declaration, which puts palette_ ahead of the
// brush made from it. The rich edit library must be loaded before create_widgets, because loading
// it is what registers the control's class.
TalvorProChecker::TalvorProChecker(HINSTANCE instance)
    : instance_(instance), palette_(appearance::palette()),
      // The results box is a rich edit control, so that emoji in the report get an emoji font.
      rich_edit_library_(L"Msftedit.dll"), window_brush_(CreateSolidBrush(colour(palette_.window))),
      frame_brush_(CreateSolidBrush(colour(frame_fill))) {
    if (rich_edit_library_.get() == nullptr) {
        throw std::runtime_error(diagnostics::describe_last_error("Cannot load Msftedit.dll"));
    }
    register_classes(instance_, window_proc, frame_proc);
    // The base window first; its properties and widgets follow.
    CreateWindowExW(window_ex_style, class_name, L"", window_style, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance_, this);
    // The handle comes from window_proc, which stores it at WM_NCCREATE and clears it at
    // WM_NCDESTROY. A creation that fails at either stage therefore leaves null here, and the
    // return value of CreateWindowExW is not needed.
    if (window_ == nullptr) {
        throw std::runtime_error(diagnostics::describe_last_error("Cannot create the window"));
    }
    try {
        // The order matters: the first step finds the DPI, the second creates the controls with no
        // size, and the third makes the fonts, formats the results box and places everything.
        apply_window_properties();
        create_widgets();
        apply_dpi(dpi_);
    } catch (...) {
        DestroyWindow(window_); // the destructor does not run for a half-built object
        throw;
    }
}

TalvorProChecker::~TalvorProChecker() {
    // Null when the user has already closed the window. Otherwise it is destroyed here, while the
    // fonts, brushes and rich edit library still exist, because members are released after this
    // body has run.
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

std::string TalvorProChecker::get_exact_os() const {
    return diagnostics::get_exact_os();
}

void TalvorProChecker::apply_window_properties() {
    SetWindowTextW(window_, window_title);
    // Asked once the window exists, since the answer depends on the monitor on which Windows
    // placed it. The caption and border sizes that follow depend on it.
    dpi_ = dpi_for(window_);
    const SIZE size = window_size_for_client(client_width, client_height, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // A dark title bar to match (attribute 20 from Windows 10 20H1, 19 before it).
    const BOOL dark = appearance::appearance_mode() == appearance::Mode::dark;
    // A Windows version that does not know attribute 20 returns a failure, and 19 is tried
    // instead. The second result is ignored because the title bar's colour is not essential.
    if (FAILED(DwmSetWindowAttribute(window_, 20, &dark, sizeof dark))) {
        DwmSetWindowAttribute(window_, 19, &dark, sizeof dark);
    }
}

void TalvorProChecker::create_widgets() {
    // Creates one visible child or throws, so the handles stored below are not null. Position and
    // size are zero until layout runs. For a child window the menu argument carries the control
    // ID, and the object pointer passed last is what frame_proc picks up.
    const auto create = [this](DWORD ex_style, const wchar_t* window_class, const wchar_t* text,
                               DWORD style, HWND parent, int id) {
        const HWND control = CreateWindowExW(
            ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, this);
        if (control == nullptr) {
            throw std::runtime_error(diagnostics::describe_last_error("Cannot create a control"));
        }
        return control;
    };
    // Creation order is also the Tab order. The labels have no WS_TABSTOP, so Tab moves between
    // the results box and the button.
    label_ = create(0, label_class_name, diagnostics::to_wide(header_text).c_str(), 0, window_,
                    label_id);
    main_frame_ =
        create(WS_EX_CONTROLPARENT, frame_class_name, L"", WS_CLIPCHILDREN, window_, main_frame_id);
    status_text_ = create(0, label_class_name, diagnostics::to_wide(ready_text).c_str(), 0,
                          main_frame_, status_text_id);
    // Read-only from the start; only a run changes the text, which can still be copied.
    results_ = create(0, MSFTEDIT_CLASS, L"",
                      WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY,
                      main_frame_, results_id);
    // The same colour as the rounded box that the frame paints around the control, so the padding
    // between them looks like part of the box.
    SendMessageW(results_, EM_SETBKGNDCOLOR, 0, colour(results_fill));
    rec_box_ = create(0, label_class_name, L"", 0, main_frame_, rec_box_id);
    run_btn_ = create(0, button_class_name, run_label, WS_TABSTOP, window_, run_btn_id);
}

void TalvorProChecker::apply_dpi(UINT dpi) {
    dpi_ = dpi;
    // The labels and the button are drawn by this class and take these fonts at paint time. The
    // results box draws itself and gets its font through the character format below.
    label_font_ = create_font(label_font, dpi);
    label_emoji_font_ = create_font({Typeface::emoji, label_font.size}, dpi);
    status_font_ = create_font(status_font, dpi);
    status_emoji_font_ = create_font({Typeface::emoji, status_font.size}, dpi);
    tip_font_ = create_font(tip_font, dpi);
    button_font_ = create_font(button_font, dpi);

    // The mask names the fields to be applied. Bold and italic are in it with their effect bits
    // left at zero, which switches both off. For the height, 12 pixels * 15 gives 180 twips, or 9
    // points; the DPI does not enter, as twips are a physical unit.
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_ITALIC;
    format.yHeight = results_font.size * 15; // twips: the pixel size at 96 DPI in points, * 20
    format.crTextColor = colour(palette_.text);
    // Copies at most LF_FACESIZE - 1 characters. The structure was zeroed, so the last place
    // remains as the terminator even for a name that fills the rest.
    std::wstring_view(installed_face(results_font.typeface))
        .copy(format.szFaceName, LF_FACESIZE - 1);
    // SCF_ALL changes the text already in the box, SCF_DEFAULT sets the format for text that
    // arrives later. At start-up the box is empty and the second call is the one that counts.
    SendMessageW(results_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(results_, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    // Must come after the fonts, which layout measures. The window has no sizing border, so a
    // change of DPI is the occasion for a new layout.
    layout();
    InvalidateRect(window_, nullptr, TRUE);
}

// A top-to-bottom stack: header, frame (taking all spare height), button at the bottom; inside
// the frame the status line, the results box and the tip line.
void TalvorProChecker::layout() {
    // MulDiv rounds to the nearest pixel: 15 at 120 DPI is 18.75 and gives 19.
    const auto scale = [this](int pixels) {
        return MulDiv(pixels, static_cast<int>(dpi_), 96);
    };
    RECT client{};
    GetClientRect(window_, &client);
    const int width = client.right;

    int y = scale(20);
    // Text and emoji share a line but come from different fonts; the taller one decides, so that
    // neither is cut off.
    const int label_height =
        std::max(line_height(label_font_.get()), line_height(label_emoji_font_.get()));
    MoveWindow(label_, 0, y, width, label_height, FALSE);
    y += label_height + scale(20);

    // Wide enough for the longest of the three labels, so the button keeps its size and place when
    // a run changes its text.
    int button_width = scale(button_min_width);
    for (const wchar_t* text : {run_label, running_label, rerun_label}) {
        button_width = std::max(button_width,
                                text_width(button_font_.get(), text) + 2 * scale(button_padding));
    }
    // Measured up from the bottom edge, so the button keeps its margin and the frame gets what is
    // left. At 96 DPI a client height of 550 gives 550 - 20 - 50 = 480.
    const int button_top = client.bottom - scale(20) - scale(button_height);
    MoveWindow(run_btn_, (width - button_width) / 2, button_top, button_width, scale(button_height),
               FALSE);

    const int frame_top = y + scale(10);
    const int frame_width = width - 2 * scale(30);
    // Ends 30 pixels (at 96 DPI) above the button, for example at 450 when the button starts at
    // 480. A client area too low for the stack gives height 0 and not a negative one.
    const int frame_height = std::max(0, button_top - scale(20) - scale(10) - frame_top);
    MoveWindow(main_frame_, scale(30), frame_top, frame_width, frame_height, FALSE);

    // The frame's labels keep clear of its rounded corners.
    const int label_inset = scale(frame_corner_radius);
    const int label_width = std::max(0, frame_width - 2 * label_inset);
    int inner = scale(15);
    const int status_height =
        std::max(line_height(status_font_.get()), line_height(status_emoji_font_.get()));
    MoveWindow(status_text_, label_inset, inner, label_width, status_height, FALSE);
    inner += status_height + scale(15) + scale(10);
    // The box is drawn by the frame; the control sits inside it, clear of its rounded edge.
    results_box_ = {scale(20), inner, frame_width - scale(20), inner + scale(results_height)};
    const int padding = scale(results_padding);
    // results_box_ is kept for paint_frame, and the control is inset from it on all four sides. At
    // 96 DPI a frame 540 wide gives a box of 500 by 220 and a control of 484 by 204.
    MoveWindow(results_, results_box_.left + padding, results_box_.top + padding,
               std::max(0L, results_box_.right - results_box_.left - 2 * padding),
               std::max(0L, results_box_.bottom - results_box_.top - 2 * padding), FALSE);
    inner += scale(results_height) + scale(10) + scale(10);
    MoveWindow(rec_box_, label_inset, inner, label_width, line_height(tip_font_.get()), FALSE);
}

void TalvorProChecker::run_pro_check() {
    // Noted before the button is disabled, because a disabled window cannot keep the keyboard
    // focus.
    const bool button_had_focus = GetFocus() == run_btn_;
    EnableWindow(run_btn_, FALSE);
    SetWindowTextW(run_btn_, running_label);
    // Editing is enabled while the text is replaced; read-only is set again below, after either
    // the report or the error line has been written.
    SendMessageW(results_, EM_SETREADONLY, FALSE, 0);
    SetWindowTextW(results_, L"");
    use_dark_scroll_bars(results_);

    const std::string os_info = get_exact_os();
    try {
        const diagnostics::DiagnosticOutcome outcome = diagnostics::run_diagnostic(os_info);
        // The box was emptied above, so inserting at the start makes this its whole content.
        insert_at_start(results_, outcome.report);
        set_text(status_text_, std::string(diagnostics::success_status));
        set_text(rec_box_, outcome.tip);
    } catch (const std::exception& failure) {
        insert_at_start(results_, std::string(diagnostics::error_prefix) + failure.what());
        set_text(status_text_, std::string(diagnostics::failure_status));
    }

    SendMessageW(results_, EM_SETREADONLY, TRUE, 0);
    // Must come before the button is enabled again. A click is matched to a window when it is
    // taken from the queue, so one left over would then reach the working button.
    drop_queued_input();
    SetWindowTextW(run_btn_, rerun_label);
    EnableWindow(run_btn_, TRUE);
    // The focus goes back only if the button had it. A run started while the focus was elsewhere
    // does not pull it away.
    if (button_had_focus) {
        SetFocus(run_btn_);
    }
}

void TalvorProChecker::set_text(HWND control, const std::string& utf8) {
    SetWindowTextW(control, diagnostics::to_wide(utf8).c_str()); // the label redraws itself
}

void TalvorProChecker::insert_at_start(HWND edit, const std::string& utf8) {
    const std::wstring text = diagnostics::to_wide(with_crlf_line_ends(utf8));
    // Puts the caret at the very start, so the character positions counted below begin at 0
    // together with the text's index.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));

    // Emoji in the emoji font; the control keeps one character for each line end.
    CHARFORMAT2W emoji{};
    emoji.cbSize = sizeof emoji;
    // Only the face is in the mask, so an emoji keeps the size and colour of the text around it.
    emoji.dwMask = CFM_FACE;
    std::wstring_view(installed_face(Typeface::emoji)).copy(emoji.szFaceName, LF_FACESIZE - 1);
    // Counts characters as the control stores them, while i counts units of the string; they drift
    // apart by one at each CR LF. In "OK", CR LF, then an emoji of two units, the emoji is at i =
    // 4 but position 3, so the range is 3 to 5. Using i would format the wrong characters after
    // the first line end.
    LONG position = 0;
    for (std::size_t i = 0, units = 1; i < text.size(); i += units) {
        const char32_t code_point = code_point_at(text, i, units);
        if (code_point == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            units = 2; // one position for the line end
        } else if (is_emoji(code_point)) {
            CHARRANGE range{position, position + static_cast<LONG>(units)};
            SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
            SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&emoji));
        }
        position += code_point == L'\r' ? 1 : static_cast<LONG>(units);
    }
    // Drops the selection left by the last emoji and scrolls to the top, so a long report is read
    // from its first line.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

LRESULT CALLBACK TalvorProChecker::window_proc(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
    // The first message that carries the object pointer. The handle is stored at once because
    // handle_window_message works with window_, and messages reach it before CreateWindowExW
    // returns.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TalvorProChecker*>(
            reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TalvorProChecker*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent before WM_NCCREATE, and after the pointer is cleared, have no object and get
    // the default handling.
    if (self == nullptr) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // The last message a window receives. Clearing both links keeps later code from using a dead
    // handle and tells the destructor that nothing is left to destroy.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return self->handle_window_message(message, wparam, lparam);
}

LRESULT TalvorProChecker::handle_window_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_COMMAND:
        // A disabled button never starts a run, whatever sends the command.
        if (LOWORD(wparam) == run_btn_id && HIWORD(wparam) == BN_CLICKED &&
            IsWindowEnabled(run_btn_)) {
            run_pro_check();
            return 0;
        }
        break;
    case DM_GETDEFID: // Enter presses the button
        // IsDialogMessageW in the message loop asks for this ID and sends it back as a WM_COMMAND
        // click, so Enter passes the same enabled check as the mouse.
        return MAKELRESULT(run_btn_id, DC_HASDEFID);
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        // Drawing requests go to a control's parent. This window therefore sees the button and the
        // header; labels inside the frame ask handle_frame_message.
        if (item.CtlType == ODT_BUTTON) {
            draw_button(item);
        } else {
            draw_label(item);
        }
        return TRUE;
    }
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window_, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, window_brush_.get());
        // Nonzero tells Windows that the background has been painted.
        return 1;
    }
    case WM_DPICHANGED: {
        const auto& suggested = *reinterpret_cast<const RECT*>(lparam);
        // The move comes before apply_dpi because layout reads the client area, which must already
        // have its new size.
        SetWindowPos(window_, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        apply_dpi(HIWORD(wparam));
        return 0;
    }
    case WM_DESTROY:
        // Makes GetMessageW in run_talvor_checker return 0, which ends the loop with exit code 0.
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK TalvorProChecker::frame_proc(HWND frame, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(frame, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(
                              reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<TalvorProChecker*>(GetWindowLongPtrW(frame, GWLP_USERDATA));
    // main_frame_ is set when CreateWindowExW returns, so messages during the frame's creation
    // take the default path. Without this test handle_frame_message would pass on a null handle.
    if (self == nullptr || self->main_frame_ != frame) {
        return DefWindowProcW(frame, message, wparam, lparam);
    }
    return self->handle_frame_message(message, wparam, lparam);
}

LRESULT TalvorProChecker::handle_frame_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DRAWITEM:
        draw_label(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
    case WM_ERASEBKGND:
        // Reports the background as done without painting it: paint_frame goes over the whole
        // client area, and erasing first would flicker.
        return 1;
    case WM_PAINT:
        paint_frame();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(main_frame_, message, wparam, lparam);
}

void TalvorProChecker::paint_frame() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(main_frame_, &paint);
    RECT client{};
    GetClientRect(main_frame_, &client);
    // The frame comes first and the results box on top of it. The last colour of each call is that
    // of the surface behind the shape: the window for the frame, the frame for the box.
    fill_rounded_rect(dc, client, MulDiv(frame_corner_radius, static_cast<int>(dpi_), 96),
                      colour(frame_fill), colour(palette_.window));
    fill_rounded_rect(dc, results_box_, MulDiv(results_corner_radius, static_cast<int>(dpi_), 96),
                      colour(results_fill), colour(frame_fill));
    EndPaint(main_frame_, &paint);
}

void TalvorProChecker::draw_label(const DRAWITEMSTRUCT& item) {
    // The header is the one label that sits directly on the window, so it alone needs the window's
    // background.
    const bool in_frame = item.hwndItem != label_;
    FillRect(item.hDC, &item.rcItem, in_frame ? frame_brush_.get() : window_brush_.get());

    HFONT text_font = label_font_.get();
    HFONT emoji_font = label_emoji_font_.get();
    appearance::Rgb text_colour = palette_.text;
    if (item.hwndItem == status_text_) {
        text_font = status_font_.get();
        emoji_font = status_emoji_font_.get();
    } else if (item.hwndItem == rec_box_) {
        text_font = tip_font_.get();
        // The tip line has no emoji font of its own and uses its text font for both.
        emoji_font = tip_font_.get();
        text_colour = tip_colour;
    }
    const int length = GetWindowTextLengthW(item.hwndItem);
    // One extra place for the terminator that GetWindowTextW writes. The string is then cut to the
    // count returned, so the terminator is not drawn; an empty label goes from length 1 to 0.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(item.hwndItem, text.data(), length + 1)));

    SetTextColor(item.hDC, colour(text_colour));
    draw_text_line(item.hDC, text, item.rcItem, text_font, emoji_font, true);
}

void TalvorProChecker::draw_button(const DRAWITEMSTRUCT& item) {
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool hover = (item.itemState & ODS_HOTLIGHT) != 0;
    // Disabled is tested first, so the pointer resting on the button during a run does not light
    // it up.
    const appearance::Rgb fill = disabled             ? palette_.button_disabled
                                 : (hover || pressed) ? palette_.button_hover
                                                      : palette_.button;
    fill_rounded_rect(item.hDC, item.rcItem,
                      MulDiv(button_corner_radius, static_cast<int>(dpi_), 96), colour(fill),
                      colour(palette_.window));

    // Holds up to 63 characters and the terminator; the longest of the three labels has 21.
    wchar_t text[64] = {};
    GetWindowTextW(item.hwndItem, text, 64);
    RECT box = item.rcItem;
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, colour(disabled ? palette_.button_text_disabled : palette_.button_text));
    {
        SelectedObject font(item.hDC, button_font_.get());
        DrawTextW(item.hDC, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Windows sets ODS_NOFOCUSRECT while keyboard cues are hidden, so the focus rectangle may be
    // left out even though the button has the focus.
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = item.rcItem;
        const int inset = MulDiv(4, static_cast<int>(dpi_), 96);
        InflateRect(&focus, -inset, -inset);
        DrawFocusRect(item.hDC, &focus);
    }
}

int run_talvor_checker(HINSTANCE instance, int show_command) {
    // Libraries warn through system error boxes; a diagnostic reports failures in its window.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Both settings must precede the constructor, which copies the palette and makes its brushes
    // from it.
    appearance::set_appearance_mode(appearance::Mode::dark);
    appearance::set_default_color_theme("green");

    TalvorProChecker checker(instance);
    ShowWindow(checker.window(), show_command);
    UpdateWindow(checker.window());

    MSG message{};
    // GetMessageW returns 0 for WM_QUIT and -1 for an error. Comparing with 0 ends the loop in
    // both cases, where a plain truth test would go on after an error.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Handles Tab, Enter and the other dialog keys. A message it has processed must not be
        // dispatched a second time.
        if (!IsDialogMessageW(checker.window(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
