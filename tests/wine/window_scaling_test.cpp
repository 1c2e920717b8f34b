// The window at the display scaling of the test prefix (TALVOR_EXPECTED_DPI: 96, 144 or 192) and
// after a change of DPI, on the test display's 1920 x 1080 screen: the client area scales exactly
// where the window fits the screen's work area, and gives up height from the report where it
// does not (200 %); every widget lies inside its container and no text is clipped.

#include "window_fixture.h"

#include <algorithm>
#include <utility>
#include <sstream>
#include <vector>

#include "diagnostics/report.h"
#include "fonts.h"
#include "mouse_click.h"

namespace window_test {
namespace {

UINT expected_dpi() {
    const std::wstring value = test_support::variable(L"TALVOR_EXPECTED_DPI");
    return value.empty() ? 96u : static_cast<UINT>(std::stoul(value));
}

RECT client_rect(HWND control) {
    RECT rect{};
    GetClientRect(control, &rect);
    return rect;
}

// The control's rectangle in its parent's client coordinates.
RECT rect_in_parent(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT work_area_of(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

// The outer size of a window of this class whose client area is `width` x `height` at the DPI.
SIZE outer_size(HWND window, UINT dpi, LONG width, LONG height) {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    RECT frame{0, 0, width, height};
    AdjustWindowRectExForDpi(&frame, style, FALSE, ex_style, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

std::string describe(const RECT& r) {
    std::ostringstream text;
    text << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
    return text.str();
}

SIZE text_size(HWND control, const std::wstring& text) {
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return {size.cx, metrics.tmHeight};
}

class WindowScaling : public Window {
  protected:
    void expect_laid_out_for(UINT dpi) {
        SCOPED_TRACE(testing::Message() << "at " << dpi << " DPI");
        const RECT client = client_rect(window());
        const RECT work = work_area_of(window());
        const layout::Size full = layout::client_size(dpi);
        const LONG full_height = full.height;
        const bool fits =
            outer_size(window(), dpi, client.right, full_height).cy <= work.bottom - work.top;
        EXPECT_EQ(client.right, full.width);
        if (fits) {
            EXPECT_EQ(client.bottom, full_height);
        } else {
            EXPECT_LT(client.bottom, full_height);
        }
        RECT outer{};
        GetWindowRect(window(), &outer);
        EXPECT_TRUE(inside(outer, work))
            << "the window at " << describe(outer) << " leaves the work area " << describe(work);

        for (const int id : {TalvorProChecker::label_id, TalvorProChecker::main_frame_id,
                             TalvorProChecker::status_text_id, TalvorProChecker::results_id,
                             TalvorProChecker::rec_box_id, TalvorProChecker::run_btn_id}) {
            const HWND child = control(id);
            const RECT rect = rect_in_parent(child);
            const RECT container = client_rect(GetParent(child));
            EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= container.right &&
                        rect.bottom <= container.bottom && rect.right > rect.left &&
                        rect.bottom > rect.top)
                << "control " << id << " at " << describe(rect) << " outside "
                << describe(container);
        }

        // Every text that each label and the button can show fits it whole.
        const std::vector<std::pair<int, std::vector<std::wstring>>> texts = {
            {TalvorProChecker::label_id, {L"\U0001F6E1 Talvor Pro Diagnostic"}},
            {TalvorProChecker::status_text_id,
             {L"Ready to Scan System", L"\u2705 DIAGNOSTIC COMPLETE", L"\u274C SCAN FAILED"}},
            {TalvorProChecker::rec_box_id,
             {win32::to_wide(diagnostics::build_tip(2)),
              win32::to_wide(diagnostics::build_tip(3))}},
            {TalvorProChecker::run_btn_id,
             {L"RUN FULL DIAGNOSTIC", L"Analyzing Hardware...", L"RE-RUN ANALYZER"}},
        };
        for (const auto& [id, shown] : texts) {
            const RECT box = client_rect(control(id));
            for (const std::wstring& line : shown) {
                const SIZE size = text_size(control(id), line);
                EXPECT_LE(size.cx, box.right) << "clipped: " << win32::to_utf8(line);
                EXPECT_LE(size.cy, box.bottom) << "clipped: " << win32::to_utf8(line);
            }
        }

        // The report shows whole, without scrolling, in a window at its full height; in a
        // shortened one, whole or at least several lines of it with the scroll bar.
        const HWND results = control(TalvorProChecker::results_id);
        const auto length = static_cast<LPARAM>(GetWindowTextLengthW(results));
        const auto lines = static_cast<int>(SendMessageW(results, EM_GETLINECOUNT, 0, 0));
        ASSERT_GT(lines, 1) << "run the diagnostic first";
        POINTL first{};
        POINTL last{};
        SendMessageW(results, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), 0);
        SendMessageW(results, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&last), length - 1);
        const int line_height = (last.y - first.y) / (lines - 1);
        const RECT box = client_rect(results);
        EXPECT_EQ(SendMessageW(results, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        EXPECT_GE(line_height, MulDiv(12, static_cast<int>(dpi), 96)) << "text too small";
        SCROLLBARINFO scroll_bar{};
        scroll_bar.cbSize = sizeof scroll_bar;
        GetScrollBarInfo(results, OBJID_VSCROLL, &scroll_bar);
        const bool scroll_bar_shown = (scroll_bar.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0;
        const bool report_whole = last.y + line_height <= box.bottom;
        if (fits) {
            EXPECT_TRUE(report_whole)
                << lines << " lines of " << line_height << " px in " << describe(box);
        } else if (!report_whole) {
            EXPECT_GE(box.bottom - first.y, 4 * line_height)
                << "fewer than 4 lines of " << line_height << " px in " << describe(box);
            EXPECT_TRUE(scroll_bar_shown) << "a report that does not fit shows no scroll bar";
        }
    }

    void run() {
        const PowerShellFixture fixture(echo(good_cpu));
        click();
        ASSERT_EQ(text(TalvorProChecker::status_text_id), L"\u2705 DIAGNOSTIC COMPLETE");
    }
};

TEST_F(WindowScaling, FollowsTheDisplayScaling) {
    EXPECT_EQ(GetDpiForWindow(window()), expected_dpi())
        << "the prefix's LogPixels did not reach the window";
    run();
    expect_laid_out_for(GetDpiForWindow(window()));
}

// Before it moves the window to a monitor of another scaling, Windows asks for its size there:
// the answer is that DPI's client size in that DPI's frame where it fits the work area (here the
// test screen's 1920 x 1080), so the rectangle that comes with WM_DPICHANGED is already right;
// at 200 % the window is as tall as the work area, header to button.
TEST_F(WindowScaling, AnswersItsSizeForEveryDpiWithinTheWorkArea) {
    struct Case {
        UINT dpi;
        LONG client_width;
        LONG client_height; // in full
    };
    const Case cases[] = {{96, 600, 550}, {120, 750, 688}, {144, 900, 825}, {192, 1200, 1100}};
    const RECT work = work_area_of(window());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.dpi << " DPI");
        SIZE size{};
        ASSERT_TRUE(
            SendMessageW(window(), WM_GETDPISCALEDSIZE, c.dpi, reinterpret_cast<LPARAM>(&size)))
            << "no size given";
        const SIZE full = outer_size(window(), c.dpi, c.client_width, c.client_height);
        const bool fits = full.cy <= work.bottom - work.top;
        EXPECT_EQ(size.cx, full.cx);
        if (fits) {
            EXPECT_EQ(size.cy, full.cy);
        } else {
            EXPECT_EQ(size.cy, work.bottom - work.top) << "the window is " << full.cy << " tall";
        }

        RECT suggested{};
        GetWindowRect(window(), &suggested);
        suggested.right = suggested.left + size.cx;
        suggested.bottom = suggested.top + size.cy;
        SendMessageW(window(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        pump();
        // Wine draws the frame at the display's own scaling whatever the message says, so only
        // the client area is exact here.
        RECT outer{};
        GetWindowRect(window(), &outer);
        EXPECT_TRUE(inside(outer, work)) << describe(outer) << " in " << describe(work);
        RECT client{};
        GetClientRect(window(), &client);
        EXPECT_EQ(client.right, c.client_width);
        EXPECT_EQ(client.bottom < c.client_height, !fits) << client.bottom;
    }
}

// A mouse user reaches the button on the screen the window opens on, at any scaling: it lies in
// the work area, and a real click there runs the diagnostic.
TEST_F(WindowScaling, TheButtonIsOnTheScreenAndTakesAClick) {
    const HWND button = control(TalvorProChecker::run_btn_id);
    RECT place{};
    GetWindowRect(button, &place);
    const RECT work = work_area_of(window());
    ASSERT_TRUE(inside(place, work))
        << "the button at " << describe(place) << " is off the work area " << describe(work);

    const PowerShellFixture fixture(echo(good_cpu));
    SetWindowPos(window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    pump();
    test_support::mouse_click_at({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
    for (int i = 0; i < 100 && text(TalvorProChecker::status_text_id) == L"Ready to Scan System";
         ++i) {
        settle();
    }
    EXPECT_EQ(text(TalvorProChecker::status_text_id), L"\u2705 DIAGNOSTIC COMPLETE")
        << "the click at the button's centre did not run the diagnostic";
}

int icon_width(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) {
        return 0;
    }
    BITMAP colour{};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof colour, &colour);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return colour.bmWidth;
}

// The icon the title bar and the task switcher show: the window's own, or else its class's.
HICON shown_icon(HWND window, WPARAM which) {
    const auto own = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
    return own != nullptr ? own
                          : reinterpret_cast<HICON>(GetClassLongPtrW(
                                window, which == ICON_BIG ? GCLP_HICON : GCLP_HICONSM));
}

// The title bar and the task switcher show the icon at the sizes that the window's DPI asks for,
// and again after the window moves to a monitor of another scaling.
TEST_F(WindowScaling, IconsHaveTheSizesOfTheWindowsDpi) {
    bool first = true; // at the DPI the window opened with
    for (const UINT dpi : {GetDpiForWindow(window()), 96u, 120u, 144u, 192u}) {
        if (!std::exchange(first, false)) {
            RECT suggested{};
            GetWindowRect(window(), &suggested);
            SendMessageW(window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                         reinterpret_cast<LPARAM>(&suggested));
            pump();
        }
        EXPECT_EQ(icon_width(shown_icon(window(), ICON_BIG)),
                  GetSystemMetricsForDpi(SM_CXICON, dpi))
            << dpi << " DPI";
        EXPECT_EQ(icon_width(shown_icon(window(), ICON_SMALL)),
                  GetSystemMetricsForDpi(SM_CXSMICON, dpi))
            << dpi << " DPI";
    }
}

// Each of those sizes is drawn in the program's icon, so none is scaled from another: 16 to 32
// pixels for title bars from 100 % to 200 %, up to 64 for the task switcher, 256 for Explorer.
TEST(IconResource, HoldsAnImageForEverySizeWindowsAsksFor) {
    const HMODULE program = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(IDI_TALVOR), RT_GROUP_ICON);
    ASSERT_NE(found, nullptr) << "no icon resource";
    const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(program, found)));
    ASSERT_NE(group, nullptr);
    // GRPICONDIR: reserved, type, count (each a WORD), then 14-byte entries led by the width
    // (0 for 256).
    const WORD count = static_cast<WORD>(group[4] | (group[5] << 8));
    std::vector<int> widths;
    for (WORD i = 0; i < count; ++i) {
        const BYTE width = group[6 + 14 * i];
        widths.push_back(width == 0 ? 256 : width);
    }
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));
}

TEST_F(WindowScaling, DpiChangeScalesAgainAndKeepsTheEmojiFont) {
    run();
    const UINT dpi = GetDpiForWindow(window()) == 192 ? 96 : 192;
    RECT suggested{};
    GetWindowRect(window(), &suggested);
    SendMessageW(window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    pump();
    expect_laid_out_for(dpi);

    const std::wstring report = text(TalvorProChecker::results_id);
    const std::size_t mark = report.find(L'\u2705');
    ASSERT_NE(mark, std::wstring::npos);
    const HWND results = control(TalvorProChecker::results_id);
    EXPECT_EQ(face_at(results, report, mark), face_name(Typeface::emoji));
    EXPECT_EQ(face_at(results, report, 0), face_name(Typeface::consolas));
}

} // namespace
} // namespace window_test
