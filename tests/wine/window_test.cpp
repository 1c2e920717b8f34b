// The real window under Wine, driven by real window messages, with the real probes steered by
// the environment: fixture powershell.cmd scripts and the test run's PulseAudio daemon.

#include "talvor_checker.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appearance.h"
#include "fonts.h"
#include "win32/wide_text.h"
#include "test_support.h"

namespace {

using test_support::PowerShellFixture;

const std::wstring good_cpu = L"13th Gen Intel(R) Core(TM) i7-13700K";

std::string echo(const std::wstring& text) {
    return "echo " + win32::to_utf8(text) + "\r\n";
}

// The report for the test machine: Windows 10 in the prefix, four speakers from the daemon.
std::wstring expected_report(const std::wstring& cpu) {
    return L"--- SYSTEM IDENTITY ---\r\n"
           L"OS: Windows 10 (Build 18362)\r\n"
           L"CPU: " +
           cpu +
           L"\r\n"
           L"Performance Grade: Excellent (13th Gen)\r\n"
           L"\r\n"
           L"--- AUDIO CAPABILITY ---\r\n"
           L"Primary Device: PulseAudio...\r\n"
           L"Loopback Driver: FOUND \u2705\r\n"
           L"Connected Speakers: 4\r\n"
           L"\r\n"
           L"--- SYNC STRESS FORECAST ---\r\n"
           L"Safe Device Limit: Up to 3 devices\r\n"
           L"Estimated Sync Lag: High (Hardware Bandwidth Choke)";
}

const std::wstring tip = L"Pro Tip: Use 3 speakers for best sync. Beyond that, use AUX/Wired.";
const std::wstring failed_query = L"Error during analysis: The processor query (\"powershell "
                                  L"(Get-CimInstance Win32_Processor).Name\") failed with exit "
                                  L"status 1.";

class Window : public testing::Test {
  protected:
    void SetUp() override {
        appearance::set_appearance_mode(appearance::Mode::dark);
        appearance::set_default_color_theme("green");
        checker_ =
            std::make_unique<TalvorProChecker>(GetModuleHandleW(nullptr), appearance::palette());
        ShowWindow(checker_->window(), SW_SHOWNOACTIVATE);
        pump();
    }

    void TearDown() override {
        checker_.reset();
        pump();
    }

    // Delivers whatever is queued, as the message loop would.
    static void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }

    HWND window() const { return checker_->window(); }

    HWND control(int id) const {
        const HWND direct = GetDlgItem(window(), id);
        return direct != nullptr
                   ? direct
                   : GetDlgItem(GetDlgItem(window(), TalvorProChecker::main_frame_id), id);
    }

    std::wstring text(int id) const {
        const HWND handle = control(id);
        std::wstring value(static_cast<std::size_t>(GetWindowTextLengthW(handle)) + 1, L'\0');
        value.resize(static_cast<std::size_t>(
            GetWindowTextW(handle, value.data(), static_cast<int>(value.size()))));
        return value;
    }

    bool results_read_only() const {
        return (GetWindowLongPtrW(control(TalvorProChecker::results_id), GWL_STYLE) &
                ES_READONLY) != 0;
    }

    void click() {
        SendMessageW(control(TalvorProChecker::run_btn_id), BM_CLICK, 0, 0);
        pump();
    }

    void expect_button_offers_rerun() {
        EXPECT_EQ(text(TalvorProChecker::run_btn_id), L"RE-RUN ANALYZER");
        EXPECT_TRUE(IsWindowEnabled(control(TalvorProChecker::run_btn_id)));
        EXPECT_TRUE(results_read_only());
    }

    std::unique_ptr<TalvorProChecker> checker_;
};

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
        {1001, window()}, {1002, window()}, {1003, frame},
        {1004, frame},    {1005, frame},    {1006, window()},
    };
    EXPECT_EQ(children, expected);
}

TEST_F(Window, FixedClientSizeAndNoResizing) {
    const UINT dpi = GetDpiForWindow(window());
    RECT client{};
    GetClientRect(window(), &client);
    EXPECT_EQ(client.right, MulDiv(600, static_cast<int>(dpi), 96));
    EXPECT_EQ(client.bottom, MulDiv(550, static_cast<int>(dpi), 96));
    const LONG_PTR style = GetWindowLongPtrW(window(), GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0) << "resizable";
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0) << "maximisable";
}

TEST_F(Window, DoneShowsTheReportAndTheTip) {
    const PowerShellFixture fixture(echo(L"  " + good_cpu));
    click();
    EXPECT_EQ(text(TalvorProChecker::status_text_id), L"\u2705 DIAGNOSTIC COMPLETE");
    EXPECT_EQ(text(TalvorProChecker::results_id), expected_report(good_cpu));
    EXPECT_EQ(text(TalvorProChecker::rec_box_id), tip);
    expect_button_offers_rerun();
}

// The face that the results box shows a character of the report in.
std::wstring face_at(HWND results, const std::wstring& text, std::size_t index) {
    // The control keeps one position for each CR LF.
    LONG position = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) {
            ++position;
        }
    }
    CHARRANGE range{position, position + 1};
    SendMessageW(results, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(results, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format.szFaceName;
}

TEST_F(Window, EmojiInTheReportGetTheEmojiFont) {
    const PowerShellFixture fixture(echo(good_cpu));
    click();
    const HWND results = control(TalvorProChecker::results_id);
    const std::wstring text = this->text(TalvorProChecker::results_id);
    const std::size_t mark = text.find(L'\u2705');
    ASSERT_NE(mark, std::wstring::npos);
    EXPECT_EQ(face_at(results, text, mark), installed_face(Typeface::emoji));
    EXPECT_NE(face_at(results, text, mark - 2), installed_face(Typeface::emoji)); // the "D"
    EXPECT_NE(face_at(results, text, 0), installed_face(Typeface::emoji));
}

TEST_F(Window, SecondRunShowsOnlyTheLatestReport) {
    const std::wstring other_cpu = L"Intel(R) Core(TM) i5-13400";
    {
        const PowerShellFixture fixture(echo(good_cpu));
        click();
    }
    const PowerShellFixture fixture(echo(other_cpu));
    click();
    EXPECT_EQ(text(TalvorProChecker::results_id), expected_report(other_cpu));
    EXPECT_EQ(text(TalvorProChecker::status_text_id), L"\u2705 DIAGNOSTIC COMPLETE");
    expect_button_offers_rerun();
}

TEST_F(Window, FailedRunAfterADoneOneKeepsTheTip) {
    {
        const PowerShellFixture fixture(echo(good_cpu));
        click();
    }
    const PowerShellFixture failing(echo(good_cpu) + "exit /b 1\r\n");
    click();
    EXPECT_EQ(text(TalvorProChecker::results_id), failed_query);
    EXPECT_EQ(text(TalvorProChecker::status_text_id), L"\u274C SCAN FAILED");
    EXPECT_EQ(text(TalvorProChecker::rec_box_id), tip);
    expect_button_offers_rerun();
}

TEST_F(Window, FailedFirstRunLeavesTheTipEmpty) {
    const PowerShellFixture failing("exit /b 1\r\n");
    click();
    EXPECT_EQ(text(TalvorProChecker::results_id), failed_query);
    EXPECT_EQ(text(TalvorProChecker::status_text_id), L"\u274C SCAN FAILED");
    EXPECT_EQ(text(TalvorProChecker::rec_box_id), L"");
    expect_button_offers_rerun();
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
    test_support::TemporaryFolder scratch;
    const std::filesystem::path runs = scratch.path() / "runs.txt";
    const PowerShellFixture fixture("echo run>>\"" + runs.string() + "\"\r\n" + echo(good_cpu));

    // Clicks and a key press that reach the queue while the run holds the thread.
    const HWND button = control(TalvorProChecker::run_btn_id);
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PostMessageW(button, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(button, WM_KEYUP, VK_SPACE, 0xC0000001);
    click();

    std::ifstream log(runs);
    int count = 0;
    for (std::string line; std::getline(log, line);) {
        ++count;
    }
    EXPECT_EQ(count, 1);
    expect_button_offers_rerun();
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
