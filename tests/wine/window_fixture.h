#pragma once

// The real window under Wine, driven by real window messages, with the real probes steered by
// the environment: fixture powershell.cmd scripts and the test run's PulseAudio daemon.

#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "appearance.h"
#include "talvor_checker.h"
#include "test_support.h"
#include "win32/wide_text.h"

namespace window_test {

using test_support::PowerShellFixture;

inline const std::wstring good_cpu = L"13th Gen Intel(R) Core(TM) i7-13700K";

inline std::string echo(const std::wstring& text) {
    return "echo " + win32::to_utf8(text) + "\r\n";
}

// The report for the test machine: Windows 10 in the prefix, four speakers from the daemon.
inline std::wstring expected_report(const std::wstring& cpu) {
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

inline const std::wstring tip =
    L"Pro Tip: Use 3 speakers for best sync. Beyond that, use AUX/Wired.";
inline const std::wstring failed_query =
    L"Error during analysis: The processor query (\"powershell "
    L"(Get-CimInstance Win32_Processor).Name\") failed with exit "
    L"status 1.";

// The face that the results box shows a character of the report in.
inline std::wstring face_at(HWND results, const std::wstring& text, std::size_t index) {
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

// Counts the processor queries, that is the runs, in a file.
class CountingFixture {
  public:
    CountingFixture()
        : fixture_("echo run>>\"" + (scratch_.path() / "runs.txt").string() + "\"\r\n" +
                   echo(good_cpu)) {}

    int runs() const {
        std::ifstream log(scratch_.path() / "runs.txt");
        int count = 0;
        for (std::string line; std::getline(log, line);) {
            ++count;
        }
        return count;
    }

  private:
    test_support::TemporaryFolder scratch_;
    PowerShellFixture fixture_;
};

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

    // A new window in place of the test's, as the program opens it.
    void open_afresh() {
        TearDown();
        SetUp();
    }

    // Delivers whatever is queued, as the program's message loop does.
    void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT &&
                (checker_ == nullptr || !checker_->handle_dialog_keys(message))) {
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

    // Makes the window the one that gets the keyboard, as a click on it would.
    void activate() {
        SetForegroundWindow(window());
        SetActiveWindow(window());
        pump();
        ASSERT_EQ(GetForegroundWindow(), window()) << "the window could not be activated";
    }

    // Real key input through the system's input queue: the keys of a chord go down in order and
    // come up in reverse, then the queue is delivered.
    void press(std::initializer_list<WORD> chord) {
        send_keys(chord);
        settle();
    }

    // The same without delivering it, for keys meant for a menu that an earlier key opens.
    static void send_keys(std::initializer_list<WORD> chord) {
        std::vector<INPUT> inputs;
        for (const WORD key : chord) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
            inputs.push_back(input);
        }
        for (auto key = chord.end(); key != chord.begin();) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = *--key;
            input.ki.dwFlags = KEYEVENTF_KEYUP;
            inputs.push_back(input);
        }
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    }

    void settle() {
        for (int i = 0; i < 5; ++i) { // input reaches the queue through the server
            Sleep(10);
            pump();
        }
    }

    std::unique_ptr<TalvorProChecker> checker_;
};

} // namespace window_test
