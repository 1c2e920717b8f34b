// The window with the keyboard alone: focus, Tab order, Space and Enter, and the results box's
// copying, driven by real key input.

#include "window_fixture.h"

namespace window_test {
namespace {

std::wstring clipboard_text() {
    std::wstring text;
    if (OpenClipboard(nullptr)) {
        if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = chars;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    return text;
}

void empty_clipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

CHARRANGE selection(HWND results) {
    CHARRANGE range{};
    SendMessageW(results, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

// Characters as the control counts them: one for each line end.
LONG control_length(const std::wstring& text) {
    LONG length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) {
            ++length;
        }
    }
    return length;
}

class WindowCopying : public Window {
  protected:
    // Runs the diagnostic from the keyboard, tabs into the results and empties the clipboard.
    HWND report_in_focused_results() {
        activate();
        press({VK_SPACE});
        press({VK_TAB});
        empty_clipboard();
        return control(TalvorProChecker::results_id);
    }

    const PowerShellFixture fixture_{echo(good_cpu)};
};

TEST_F(Window, ButtonHasTheFocusOnceShown) {
    activate();
    EXPECT_EQ(GetFocus(), control(TalvorProChecker::run_btn_id));
}

TEST_F(Window, SpaceAndEnterRunTheDiagnostic) {
    const CountingFixture queries;
    activate();
    int expected_runs = 0;
    for (const WORD key : {WORD{VK_SPACE}, WORD{VK_RETURN}}) {
        SetWindowTextW(control(TalvorProChecker::status_text_id), L"");
        press({key});
        EXPECT_EQ(queries.runs(), ++expected_runs) << "key " << key;
        EXPECT_EQ(text(TalvorProChecker::status_text_id), L"\u2705 DIAGNOSTIC COMPLETE")
            << "key " << key;
        EXPECT_EQ(GetFocus(), control(TalvorProChecker::run_btn_id)) << "key " << key;
    }
}

TEST_F(Window, TabAndShiftTabMoveBetweenButtonAndResultsBothWays) {
    activate();
    const HWND button = control(TalvorProChecker::run_btn_id);
    const HWND results = control(TalvorProChecker::results_id);
    const struct {
        std::initializer_list<WORD> keys;
        HWND focus;
        const char* name;
    } steps[] = {
        {{VK_TAB}, results, "Tab from the button"},
        {{VK_TAB}, button, "Tab from the results"},
        {{VK_SHIFT, VK_TAB}, results, "Shift+Tab from the button"},
        {{VK_SHIFT, VK_TAB}, button, "Shift+Tab from the results"},
    };
    for (const auto& step : steps) {
        press(step.keys);
        EXPECT_EQ(GetFocus(), step.focus) << step.name;
    }
}

TEST_F(Window, EnterInTheResultsRunsAndLeavesTheFocusThere) {
    const CountingFixture queries;
    activate();
    press({VK_TAB});
    const HWND results = control(TalvorProChecker::results_id);
    ASSERT_EQ(GetFocus(), results);
    press({VK_RETURN});
    EXPECT_EQ(queries.runs(), 1);
    EXPECT_EQ(text(TalvorProChecker::results_id), expected_report(good_cpu));
    EXPECT_EQ(GetFocus(), results);
}

TEST_F(WindowCopying, CtrlAAndCtrlCCopyTheReport) {
    const HWND results = report_in_focused_results();
    ASSERT_EQ(GetFocus(), results);

    press({VK_CONTROL, 'A'});
    const CHARRANGE all = selection(results);
    EXPECT_EQ(all.cpMin, 0);
    EXPECT_GE(all.cpMax, control_length(expected_report(good_cpu))); // the end mark may count
    press({VK_CONTROL, 'C'});
    EXPECT_EQ(clipboard_text(), expected_report(good_cpu));
    EXPECT_EQ(text(TalvorProChecker::results_id), expected_report(good_cpu)) << "changed";
}

TEST_F(WindowCopying, ContextMenuOffersSelectAllAndCopy) {
    const HWND results = report_in_focused_results();
    ASSERT_EQ(GetFocus(), results);

    // Shift+F10 opens the menu; the underlined letters pick its items. A menu that never gets
    // them is closed after a while, so that the test fails rather than hangs.
    const UINT_PTR guard =
        SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    send_keys({VK_SHIFT, VK_F10});
    send_keys({'A'});
    settle();
    EXPECT_GE(selection(results).cpMax, control_length(expected_report(good_cpu)))
        << "Select All did not select the report";
    send_keys({VK_SHIFT, VK_F10});
    send_keys({'C'});
    settle();
    KillTimer(nullptr, guard);
    EXPECT_EQ(clipboard_text(), expected_report(good_cpu));
}

} // namespace
} // namespace window_test
