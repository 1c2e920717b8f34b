#include "results_box.h"

#include <richedit.h>

#include <cstdint>
#include <string>

#include "emoji_text.h"
#include "fonts.h"
#include "win32/failure.h"
#include "win32/message_barrier.h"
#include "win32/owners.h"
#include "win32/run_time_functions.h"
#include "win32/wide_text.h"

namespace {

constexpr FontSpec results_font{Typeface::consolas, 12};

enum MenuCommand : UINT { copy_command = 1, select_all_command = 2 };

// Every rich edit shares its class's procedure, so one saved pointer serves them all.
WNDPROC rich_edit_proc = nullptr;

LRESULT call_rich_edit(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
    return CallWindowProcW(rich_edit_proc, box, message, wparam, lparam);
}

// The usual edit menu of a read-only box; keyboard users open it with Shift+F10 or the menu key.
void show_context_menu(HWND box, LPARAM where) {
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == -1) {
        RECT client{};
        GetClientRect(box, &client);
        at = {client.left + 4, client.top + 4};
        ClientToScreen(box, &at);
    }
    CHARRANGE selection{};
    call_rich_edit(box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const bool has_text = GetWindowTextLengthW(box) > 0;

    struct MenuTraits {
        using Resource = HMENU;
        static HMENU none() { return nullptr; }
        static bool owns(HMENU menu) { return menu != nullptr; }
        static void release(HMENU menu) { DestroyMenu(menu); }
    };
    const win32::UniqueOwner<MenuTraits> menu(CreatePopupMenu());
    if (!menu) {
        return;
    }
    AppendMenuW(menu.get(), MF_STRING | (selection.cpMax > selection.cpMin ? 0 : MF_GRAYED),
                copy_command, L"&Copy\tCtrl+C");
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING | (has_text ? 0 : MF_GRAYED), select_all_command,
                L"Select &All\tCtrl+A");
    const auto command = static_cast<UINT>(TrackPopupMenu(
        menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, box, nullptr));
    if (command == copy_command) {
        call_rich_edit(box, WM_COPY, 0, 0);
    } else if (command == select_all_command) {
        CHARRANGE all{0, -1};
        call_rich_edit(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
    }
}

LRESULT handle_box_message(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETDLGCODE:
        // Read-only text takes no Tab or Enter: those move the focus and press the button.
        return call_rich_edit(box, message, wparam, lparam) &
               ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    case WM_CONTEXTMENU:
        show_context_menu(box, lparam);
        return 0;
    default:
        return call_rich_edit(box, message, wparam, lparam);
    }
}

LRESULT CALLBACK box_proc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
    return win32::message_barrier([&] { return handle_box_message(box, message, wparam, lparam); },
                                  [&] { return call_rich_edit(box, message, wparam, lparam); });
}

// The results font's height in twips for a window at this DPI. The control measures points at
// the screen's DPI, which a window on a monitor of another DPI does not have.
LONG text_height(UINT dpi) {
    const UINT screen = win32::screen_dpi();
    return MulDiv(results_font.size * 15, static_cast<int>(dpi), // pixels at 96 DPI in twips
                  static_cast<int>(screen == 0 ? dpi : screen));
}

void set_char_format(HWND box, WPARAM which, CHARFORMAT2W& format) {
    format.cbSize = sizeof format;
    call_rich_edit(box, EM_SETCHARFORMAT, which, reinterpret_cast<LPARAM>(&format));
}

// The control wraps a run of one face that holds no space in time that grows with the square
// of the run's length (it measures the rest of the run again for every row), and draws every run
// of an unwrapped line whenever it paints. So text with such a run longer than this is shown
// unwrapped, and all other text wrapped: no processor name comes near it, and the longest output
// that the processor query may give, whether one run or thousands, takes a fraction of a second
// instead of minutes.
constexpr std::size_t longest_wrapped_run = 256;

bool has_long_unbroken_run(std::wstring_view text) {
    std::size_t run = 0;
    bool run_emoji = false;
    for (std::size_t i = 0, units = 1; i < text.size(); i += units) {
        const char32_t code_point = code_point_at(text, i, units);
        const bool emoji = is_emoji(code_point);
        if (code_point == L' ' || code_point == L'\t' || code_point == L'\r' ||
            code_point == L'\n' || emoji != run_emoji) {
            run = 0;
            run_emoji = emoji;
        }
        run += units;
        if (run > longest_wrapped_run) {
            return true;
        }
    }
    return false;
}

// Text for RTF: ASCII as it is, but for RTF's own characters, tabs and line ends; every other
// UTF-16 unit as \uN (signed, as RTF has it), surrogate pairs included. \uc0 says no fallback
// character follows.
void append_rtf_text(std::string& rtf, std::wstring_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        if (unit == L'\r' || unit == L'\n') {
            if (unit == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
                ++i;
            }
            rtf += "\\par\n";
        } else if (unit == L'\t') {
            rtf += "\\tab ";
        } else if (unit == L'\\' || unit == L'{' || unit == L'}') {
            rtf += '\\';
            rtf += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            rtf += static_cast<char>(unit);
        } else {
            rtf += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + ' ';
        }
    }
}

constexpr LONG twips_per_half_point = 10;

// The text as RTF in the box's size and colour, with the emoji font for emoji and the results
// font for the rest.
std::string results_rtf(std::wstring_view text, const CHARFORMAT2W& box_format) {
    // Each face with its family and pitch, which lead the font mapper where the face is missing.
    std::string rtf = "{\\rtf1\\ansi\\uc0\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1 ";
    append_rtf_text(rtf, face_name(results_font.typeface));
    rtf += ";}{\\f1\\fnil ";
    append_rtf_text(rtf, face_name(Typeface::emoji));
    const COLORREF colour = box_format.crTextColor;
    rtf += ";}}{\\colortbl;\\red" + std::to_string(GetRValue(colour)) + "\\green" +
           std::to_string(GetGValue(colour)) + "\\blue" + std::to_string(GetBValue(colour)) +
           ";}\\cf1\\fs" + std::to_string(box_format.yHeight / twips_per_half_point) + "\\f0 ";
    bool in_emoji_run = false;
    std::size_t run_start = 0;
    for (std::size_t i = 0, units = 1; i < text.size(); i += units) {
        const bool emoji = is_emoji(code_point_at(text, i, units));
        if (emoji != in_emoji_run) {
            append_rtf_text(rtf, text.substr(run_start, i - run_start));
            rtf += emoji ? "\\f1 " : "\\f0 ";
            in_emoji_run = emoji;
            run_start = i;
        }
    }
    append_rtf_text(rtf, text.substr(run_start));
    return rtf + "}";
}

} // namespace

HWND create_results_box(HWND parent, int id, const RECT& place, UINT dpi, COLORREF fill,
                        COLORREF text) {
    const HWND box = CreateWindowExW(
        0, MSFTEDIT_CLASS, L"",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
            ES_READONLY,
        place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (box == nullptr) {
        throw win32::Failure(win32::describe_last_error("Cannot create the results box"));
    }
    rich_edit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(box_proc)));
    call_rich_edit(box, EM_SETBKGNDCOLOR, 0, fill);

    // The face, size and colour of all text to come.
    CHARFORMAT2W format{};
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_ITALIC;
    format.yHeight = text_height(dpi);
    format.crTextColor = text;
    format.bPitchAndFamily = pitch_and_family(results_font.typeface);
    std::wstring_view(face_name(results_font.typeface)).copy(format.szFaceName, LF_FACESIZE - 1);
    set_char_format(box, SCF_ALL, format);
    set_char_format(box, SCF_DEFAULT, format);
    return box;
}

void set_results_dpi(HWND box, UINT dpi) {
    // The size alone, so every character keeps its own face.
    CHARFORMAT2W format{};
    format.dwMask = CFM_SIZE;
    format.yHeight = text_height(dpi);
    set_char_format(box, SCF_ALL, format);
    set_char_format(box, SCF_DEFAULT, format);
}

void set_results_read_only(HWND box, bool read_only) {
    call_rich_edit(box, EM_SETREADONLY, read_only ? TRUE : FALSE, 0);
}

void insert_results_at_start(HWND box, std::string_view utf8) {
    // One insertion whatever the text holds: formatting each emoji run on its own made the
    // control lay out the text again for every run, minutes for a long name of emoji.
    const std::wstring text = win32::to_wide(utf8);
    const bool wrap = !has_long_unbroken_run(text);
    call_rich_edit(box, EM_SETTARGETDEVICE, 0, wrap ? 0 : 1); // 0: wrap at the box's width
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    call_rich_edit(box, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    const std::string rtf = results_rtf(text, format);
    SETTEXTEX where{ST_SELECTION, CP_ACP};
    call_rich_edit(box, EM_SETSEL, 0, 0);
    call_rich_edit(box, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&where),
                   reinterpret_cast<LPARAM>(rtf.c_str()));
    if (format.yHeight % twips_per_half_point != 0) {
        // RTF sizes text in half points; a size between them is set afterwards, in one pass.
        format.dwMask = CFM_SIZE;
        set_char_format(box, SCF_ALL, format);
    }
    call_rich_edit(box, EM_SETSEL, 0, 0);
    call_rich_edit(box, EM_SCROLLCARET, 0, 0);
}

void set_results_colours(HWND box, COLORREF fill, COLORREF text) {
    call_rich_edit(box, EM_SETBKGNDCOLOR, 0, fill);
    CHARFORMAT2W format{};
    format.dwMask = CFM_COLOR;
    format.crTextColor = text;
    set_char_format(box, SCF_ALL, format);
    set_char_format(box, SCF_DEFAULT, format);
}

void set_dark_scroll_bars(HWND box, bool dark) {
    win32::set_window_theme(box, dark ? L"DarkMode_Explorer" : nullptr);
}
