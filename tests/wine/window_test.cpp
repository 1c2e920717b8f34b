// The window's states and texts through runs that succeed and fail.

#include "window_fixture.h"

#include <filesystem>
#include <vector>

#include "fonts.h"
#include "widgets.h"

namespace window_test {
namespace {

TEST_F(Window, ReadyAfterStartUp) {
    wchar_t class_name[64] = {};
    GetClassNameW(window(), class_name, 64);
    EXPECT_STREQ(class_name, L"TalvorProChecker");
    wchar_t title[128] = {};
    GetWindowTextW(window(), title, 128);
    EXPECT_STREQ(title, L"Talvor Pro Diagnostic & Stress Analyzer");

    EXPECT_EQ(text(TalvorProChecker::label_id), L"\U0001F6E1\uFE0F Talvor Pro Diagnostic");
    EXPECT_EQ(text(TalvorProChecker::status_text_id), L"Ready to Scan System");
    EXPECT_EQ(text(TalvorProChecker::results_id), L"");
    EXPECT_TRUE(results_read_only());
    EXPECT_EQ(text(TalvorProChecker::rec_box_id), L"");
    EXPECT_EQ(text(TalvorProChecker::run_btn_id), L"RUN FULL DIAGNOSTIC");
    EXPECT_TRUE(IsWindowEnabled(control(TalvorProChecker::run_btn_id)));
}

// Each widget is a child control that automation finds by its id, under the parent it is drawn
// in; the order of creation is the order the keyboard and screen readers go through them.
TEST_F(Window, WidgetsAreChildControlsWithIdsInCreationOrder) {
    std::vector<std::pair<int, HWND>> children;
    EnumChildWindows(
        window(),
        [](HWND child, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<std::pair<int, HWND>>*>(list)->emplace_back(
                GetDlgCtrlID(child), GetParent(child));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    const HWND frame = control(TalvorProChecker::main_frame_id);
    const std::vector<std::pair<int, HWND>> expected = {
        {TalvorProChecker::label_id, window()},    {TalvorProChecker::main_frame_id, window()},
        {TalvorProChecker::status_text_id, frame}, {TalvorProChecker::results_id, frame},
        {TalvorProChecker::rec_box_id, frame},     {TalvorProChecker::run_btn_id, window()},
    };
    EXPECT_EQ(children, expected);
}

TEST_F(Window, FixedClientSizeAndNoResizing) {
    const layout::Size full = layout::client_size(GetDpiForWindow(window()));
    RECT client{};
    GetClientRect(window(), &client);
    EXPECT_EQ(client.right, full.width);
    EXPECT_EQ(client.bottom, full.height);
    const LONG_PTR style = GetWindowLongPtrW(window(), GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0) << "resizable";
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0) << "maximisable";
}

// Runs one after another in a new window: the last one's outcome shows, and the tip stays once a
// run has given it.
TEST_F(Window, EachRunShowsItsOutcomeAndTheTipStaysOnceGiven) {
    const std::wstring other_cpu = L"Intel(R) Core(TM) i5-13400";
    const std::wstring done = L"\u2705 DIAGNOSTIC COMPLETE";
    const std::wstring failed = L"\u274C SCAN FAILED";
    const std::string failing = "exit /b 1\r\n";
    const struct {
        const char* what;
        std::vector<std::string> scripts; // each run's powershell.cmd
        std::wstring results;
        std::wstring status;
        std::wstring tip;
    } sequences[] = {
        {"one run that succeeds", {echo(L"  " + good_cpu)}, expected_report(good_cpu), done, tip},
        {"a second run shows only the latest report",
         {echo(good_cpu), echo(other_cpu)},
         expected_report(other_cpu),
         done,
         tip},
        {"a failed run after a done one keeps the tip",
         {echo(good_cpu), echo(good_cpu) + failing},
         failed_query,
         failed,
         tip},
        {"a failed first run leaves the tip empty", {failing}, failed_query, failed, L""},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        open_afresh();
        for (const std::string& script : sequence.scripts) {
            const PowerShellFixture fixture(script);
            click();
        }
        EXPECT_EQ(text(TalvorProChecker::results_id), sequence.results);
        EXPECT_EQ(text(TalvorProChecker::status_text_id), sequence.status);
        EXPECT_EQ(text(TalvorProChecker::rec_box_id), sequence.tip);
        expect_button_offers_rerun();
    }
}

TEST_F(Window, EmojiInTheReportGetTheEmojiFont) {
    const PowerShellFixture fixture(echo(good_cpu));
    click();
    const HWND results = control(TalvorProChecker::results_id);
    const std::wstring text = this->text(TalvorProChecker::results_id);
    const std::size_t mark = text.find(L'\u2705');
    ASSERT_NE(mark, std::wstring::npos);
    EXPECT_EQ(face_at(results, text, mark), face_name(Typeface::emoji));
    EXPECT_NE(face_at(results, text, mark - 2), face_name(Typeface::emoji)); // the "D"
    EXPECT_NE(face_at(results, text, 0), face_name(Typeface::emoji));
}

// The report's columns line up only in a face of fixed pitch, whichever face stands in for
// Consolas where it is missing: every character of the first line advances the same.
TEST_F(Window, ReportShowsInAFixedPitchFace) {
    const PowerShellFixture fixture(echo(good_cpu));
    click();
    const HWND results = control(TalvorProChecker::results_id);
    const std::wstring first_line = L"--- SYSTEM IDENTITY ---";
    ASSERT_EQ(text(TalvorProChecker::results_id).rfind(first_line, 0), 0u);
    std::vector<LONG> lefts;
    for (std::size_t i = 0; i <= first_line.size(); ++i) {
        POINTL where{};
        SendMessageW(results, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&where),
                     static_cast<LPARAM>(i));
        lefts.push_back(where.x);
    }
    for (std::size_t i = 1; i < first_line.size(); ++i) {
        EXPECT_EQ(lefts[i + 1] - lefts[i], lefts[1] - lefts[0])
            << "'" << static_cast<char>(first_line[i]) << "' at " << i << " advances "
            << lefts[i + 1] - lefts[i] << " px, '-' at 0 " << lefts[1] - lefts[0] << " px";
    }
}

// The colour that a control shows at a point of its client area, once everything is painted.
appearance::Rgb shown_colour(HWND control, int x, int y) {
    RedrawWindow(GetAncestor(control, GA_ROOT), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const HDC dc = GetDC(control);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(control, dc);
    return rgb_from(colour);
}

// Wine cannot switch High Contrast on, so the window gets the system's colours from a source of
// the test's; a change of system colours makes it ask again.
TEST_F(Window, HighContrastDrawsInTheSystemsColoursAndFollowsTheirChanges) {
    appearance::Palette current = appearance::high_contrast_palette(
        {0x101010, 0xF0F0F0, 0x203060, 0xFFFF80, 0x1AEBFF, 0x000000, 0x3FF23F});
    checker_.reset();
    checker_ = std::make_unique<TalvorProChecker>(GetModuleHandleW(nullptr),
                                                  [&current] { return current; });
    ShowWindow(window(), SW_SHOWNOACTIVATE);
    pump();

    const auto expect_shown_in = [this](const appearance::Palette& colours, const char* when) {
        const HWND button = control(TalvorProChecker::run_btn_id);
        const HWND frame = control(TalvorProChecker::main_frame_id);
        const HWND results = control(TalvorProChecker::results_id);
        RECT button_box{};
        GetClientRect(button, &button_box);
        RECT frame_box{};
        GetClientRect(frame, &frame_box);
        const struct {
            const char* part;
            appearance::Rgb shown;
            appearance::Rgb expected;
        } parts[] = {
            {"window", shown_colour(window(), 3, 3), colours.window},
            {"button", shown_colour(button, button_box.right / 2, 2), colours.button},
            {"frame", shown_colour(frame, frame_box.right / 2, 3), colours.frame},
            {"results", shown_colour(results, 2, 2), colours.results},
        };
        for (const auto& part : parts) {
            EXPECT_EQ(part.shown, part.expected)
                << when << ": " << part.part << std::hex << " shows " << part.shown;
        }

        // The theme may give the button and the results the window's colour: each shows an
        // edge in the text's colour. The results' edge is the first colour above the box
        // that is not its fill.
        EXPECT_EQ(shown_colour(button, button_box.right / 2, 0), colours.button_text)
            << when << ": the button's edge";
        RECT box{};
        GetWindowRect(results, &box);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&box), 2);
        const int x = (box.left + box.right) / 2;
        RedrawWindow(window(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        const HDC dc = GetDC(frame);
        appearance::Rgb above = colours.results;
        for (int y = box.top - 1; y >= 0 && above == colours.results; --y) {
            above = rgb_from(GetPixel(dc, x, y));
        }
        ReleaseDC(frame, dc);
        EXPECT_EQ(above, colours.text)
            << when << ": the results' edge" << std::hex << " shows " << above;
    };
    expect_shown_in(current, "at start");

    current = appearance::high_contrast_palette(
        {0xFFFFFF, 0x000000, 0xE0E0F0, 0x000000, 0x37006E, 0xFFFFFF, 0x600000});
    SendMessageW(window(), WM_SYSCOLORCHANGE, 0, 0);
    pump();
    expect_shown_in(current, "after the system's colours changed");
}

// What a screen reader hears of: each live-region change, with the text of the control that
// raised it at that moment, which the standard accessible proxy gives as its name. (Wine's
// oleacc has no such proxy, so the name cannot be asked for here.)
struct Announcement {
    HWND control;
    std::wstring text;
    friend bool operator==(const Announcement&, const Announcement&) = default;
};
std::vector<Announcement> announcements;

void CALLBACK on_live_region_changed(HWINEVENTHOOK, DWORD, HWND control, LONG object, LONG child,
                                     DWORD, DWORD) {
    if (object != OBJID_CLIENT || child != CHILDID_SELF) {
        announcements.push_back({control, L"(not the control itself)"});
        return;
    }
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    announcements.push_back({control, text});
}

// Screen readers are told that a run ended, and read out how: the status line raises a live
// region change once the status shows, through an out-of-context hook as readers use.
TEST_F(Window, OutcomeOfEveryRunIsAnnounced) {
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr,
                        on_live_region_changed, 0, 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    const struct {
        const char* run;
        std::string script;
        std::wstring status;
    } runs[] = {
        {"done", echo(good_cpu), L"\u2705 DIAGNOSTIC COMPLETE"},
        {"failed", "exit /b 1\r\n", L"\u274C SCAN FAILED"},
        {"done again", echo(good_cpu), L"\u2705 DIAGNOSTIC COMPLETE"},
    };
    for (const auto& run : runs) {
        announcements.clear();
        const PowerShellFixture fixture(run.script);
        click();
        settle();
        const std::vector<Announcement> expected = {
            {control(TalvorProChecker::status_text_id), run.status}};
        EXPECT_TRUE(announcements == expected)
            << run.run << ": " << announcements.size() << " announcements, the first "
            << (announcements.empty() ? "-" : win32::to_utf8(announcements.front().text));
    }
    UnhookWinEvent(hook);
}

TEST_F(Window, UserCannotTypeIntoTheResults) {
    const PowerShellFixture fixture(echo(good_cpu));
    click();
    const HWND results = control(TalvorProChecker::results_id);
    SendMessageW(results, EM_SETSEL, 0, 0);
    for (const wchar_t key : {L'x', L'\b'}) {
        SendMessageW(results, WM_CHAR, key, 0);
    }
    SendMessageW(results, WM_KEYDOWN, VK_DELETE, 0);
    pump();
    EXPECT_EQ(text(TalvorProChecker::results_id), expected_report(good_cpu));
}

TEST_F(Window, InputQueuedDuringARunStartsNoOtherRun) {
    const CountingFixture queries;

    // Clicks and a key press that reach the queue while the run holds the thread.
    const HWND button = control(TalvorProChecker::run_btn_id);
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PostMessageW(button, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(button, WM_KEYUP, VK_SPACE, 0xC0000001);
    click();

    EXPECT_EQ(queries.runs(), 1);
    expect_button_offers_rerun();
}

// The longest output that the processor query accepts, as one line: 16,000 emoji, or 64 KiB of
// emoji between words. The run completes with the whole name in the box and its emoji in the
// emoji font (each emoji run formatted on its own once froze the window for minutes).
TEST_F(Window, LongestNameOfEmojiCompletesTheRun) {
    struct Case {
        const char* what;
        std::wstring piece;
        std::size_t count;
    };
    const Case cases[] = {
        {"16,000 emoji", L"\U0001F50A", 16000},
        {"emoji between words", L" ab \U0001F50A", 65000 / 8},
    };
    for (const Case& c : cases) {
        std::wstring cpu = L"13th ";
        for (std::size_t i = 0; i < c.count; ++i) {
            cpu += c.piece;
        }
        const test_support::TemporaryFolder printed;
        const std::filesystem::path file = printed.path() / "name.txt";
        test_support::write_file(file, win32::to_utf8(cpu) + "\r\n");
        const PowerShellFixture fixture("type \"" + file.string() + "\"\r\n");
        click();
        EXPECT_EQ(text(TalvorProChecker::status_text_id), L"\u2705 DIAGNOSTIC COMPLETE") << c.what;
        const std::wstring shown = text(TalvorProChecker::results_id);
        ASSERT_TRUE(shown == expected_report(cpu))
            << c.what << ": the box holds " << shown.size() << " units, beginning "
            << win32::to_utf8(shown.substr(0, 120));
        const HWND results = control(TalvorProChecker::results_id);
        const std::size_t last_emoji = shown.rfind(L"\U0001F50A");
        EXPECT_EQ(face_at(results, shown, last_emoji), face_name(Typeface::emoji)) << c.what;
        EXPECT_NE(face_at(results, shown, shown.find(L"13th")), face_name(Typeface::emoji))
            << c.what;
        expect_button_offers_rerun();
    }
}

// Run with no sound server reachable.
TEST_F(Window, WithoutSoundServerTheRunFails) {
    const PowerShellFixture fixture(echo(good_cpu));
    click();
    EXPECT_EQ(text(TalvorProChecker::results_id).rfind(L"Error during analysis: ", 0), 0u);
    EXPECT_EQ(text(TalvorProChecker::status_text_id), L"\u274C SCAN FAILED");
    EXPECT_EQ(text(TalvorProChecker::rec_box_id), L"");
    expect_button_offers_rerun();
}

} // namespace
} // namespace window_test
