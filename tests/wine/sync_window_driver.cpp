// Uses talvor-sync.exe as a person would, through the system's input queue, and tells what the
// window showed, for sync_window_e2e.sh:
//   sync_window_driver measure EXE SPEAKERS [--keyboard|--leave-out]
//       starts EXE, checks the speakers named in SPEAKERS (comma-separated) and no other, by
//       clicks or with --keyboard by Tab and Space, presses MEASURE SPEAKERS (a click on it, or
//       Enter), waits for the result, and prints the status line (and each one shown on the
//       way), the verdict, the longest the window took to answer a message while it measured
//       and otherwise (as it turned to the result), the timeline's description and the table;
//       with --keyboard it then Tabs to Copy, presses Space and says whether the clipboard holds
//       the table. With --leave-out it then goes back to the set-up, clicks Leave out not heard
//       and prints the speakers still checked. Closes the window.
//   sync_window_driver stop EXE SPEAKERS HOW MARKER
//       HOW: esc, close, esc-in-report, close-in-report, esc-from-list or esc-from-box.
//       Starts EXE, checks the speakers named and no other, presses MEASURE SPEAKERS (or Enter with
//       the focus on the microphone's list or the first speaker's check box) and, a second into the
//       sounds (or once the machine's report is being read), Esc or Alt+F4. Prints how long the
//       window took to end its measurement (esc) or the process to end (close), writes MARKER and
//       waits for the caller to delete it (it looks at the sound server meanwhile), then closes the
//       window.
//   sync_window_driver refused EXE
//       starts EXE, Tabs to the microphone and moves down the list, or else up it, until one is
//       refused; prints the note under it and whether the button may measure; then back to the
//       first; and whether the window lies within its monitor's work area.
//   sync_window_driver show EXE SPEAKERS MARKER
//       measures as `measure` does (EXE may be "PATH|ARGUMENTS"), moves the pointer off the window,
//       writes the status line to MARKER and waits for the caller to delete it (it takes a
//       screenshot), then closes.
//   sync_window_driver save EXE SPEAKERS PATH
//       measures as `measure` does, then clicks Save…, types PATH into the Save dialog, presses
//       Enter and prints the status line that follows.
//   sync_window_driver save-last EXE PATH
//       starts EXE, Tabs to Save last result… and presses Space, types PATH into the Save
//       dialog, presses Enter and prints the status line that follows.
//   sync_window_driver choices EXE
//       starts EXE and prints the speakers checked and the microphone chosen, then closes it.
//   sync_window_driver identify EXE SPEAKERS [stop]
//       checks the speakers named, clicks Identify speakers and prints each status line shown
//       until the chimes end and how long they took; with stop, clicks it again as the first
//       chime plays, and prints how long the chimes took to stop.
// Exit status 0 where it could do all that, 3 where the window would not let it.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/sync/sync_resource_ids.h"
#include "mouse_click.h"
#include "process_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(std::strlen(bytes.c_str()));
    return bytes;
}

// A control's text, through WM_GETTEXT, which the system carries across processes. Its length
// is asked first; where the text changes between the two questions (the window sets its status
// meanwhile), a text cut to the old length came back: asked again until the length holds.
std::wstring text_of(HWND control) {
    const auto length_now = [&]() -> std::optional<DWORD_PTR> {
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length)) {
            return std::nullopt;
        }
        return length;
    };
    std::wstring text;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::optional<DWORD_PTR> length = length_now();
        if (!length) {
            return L"";
        }
        text.assign(*length + 1, L'\0');
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                            SMTO_NORMAL, 5000, &copied);
        text.resize(copied);
        if (length_now() == copied) {
            break;
        }
    }
    return text;
}

// A key, with a modifier (VK_MENU, VK_CONTROL) held where one is given.
void press_key(WORD key, WORD modifier = 0) {
    INPUT keys[4]{};
    int count = 0;
    const auto add = [&](WORD code, bool up) {
        keys[count].type = INPUT_KEYBOARD;
        keys[count].ki.wVk = code;
        keys[count].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        ++count;
    };
    if (modifier != 0) {
        add(modifier, false);
    }
    add(key, false);
    add(key, true);
    if (modifier != 0) {
        add(modifier, true);
    }
    SendInput(static_cast<UINT>(count), keys, sizeof(INPUT));
    Sleep(150);
}

void click_on(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    test_support::mouse_click_at({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
}

// A text of several lines on one, its line ends as spaces.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::erase(text, '\r');
    return text;
}

struct Program {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;

    ~Program() {
        if (process.hProcess != nullptr) {
            if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
                TerminateProcess(process.hProcess, 3);
            }
            CloseHandle(process.hProcess);
        }
    }
    HWND item(int id) const { return GetDlgItem(window, id); }
    std::string text(int id) const { return utf8(text_of(item(id))); }
};

HWND focused_in(const Program& program) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(program.window, nullptr), &info);
    return info.hwndFocus;
}

// Presses a key and waits up to 5 s until the window has taken it, as `taken` tells: a busy
// machine may hold keys in the queue well past press_key's pause, and the next step would then
// be judged by what the window showed before this key.
template <typename Taken> bool press_until(WORD key, Taken taken) {
    press_key(key);
    for (int i = 0; i < 250; ++i) {
        if (taken()) {
            return true;
        }
        Sleep(20);
    }
    return false;
}

// Tab, and wait for the focus to move on.
bool tab_on(const Program& program) {
    const HWND before = focused_in(program);
    return press_until(VK_TAB, [&] { return focused_in(program) != before; });
}

bool start(const char* exe, Program& program) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // EXE, or EXE and its arguments: "PATH.exe|ARGUMENTS".
    const std::string given = exe;
    const std::size_t bar = given.find('|');
    const std::string path = given.substr(0, bar);
    std::string command = "\"" + path + "\"";
    if (bar != std::string::npos) {
        command += ' ';
        command += given.substr(bar + 1);
    }
    if (!CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &program.process)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", exe, GetLastError());
        return false;
    }
    CloseHandle(program.process.hThread);
    for (int i = 0; i < 2000 && program.window == nullptr; ++i) {
        if (WaitForSingleObject(program.process.hProcess, 10) == WAIT_OBJECT_0) {
            break;
        }
        program.window =
            test_support::visible_window_of(program.process.dwProcessId, L"TalvorSpeakerSync");
    }
    if (program.window == nullptr) {
        std::fprintf(stderr, "%s showed no window\n", exe);
        return false;
    }
    // The devices are listed once the window shows, and the window says when it is ready.
    for (int i = 0; i < 500 && program.text(IDC_SYNC_STATUS).rfind("Looking", 0) == 0; ++i) {
        Sleep(20);
    }
    std::printf("ready: %s\n", program.text(IDC_SYNC_STATUS).c_str());
    Sleep(300); // the window takes the focus as it shows
    return true;
}

// How long the window takes to answer a message now, in ms; 10 s where it does not.
double answer_ms(HWND window) {
    const Clock::time_point asked = Clock::now();
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored)) {
        return 10000;
    }
    return ms_since(asked);
}

// Waits until the button says `label` again and may be pressed, tracking the window's longest
// answer meanwhile; false after `seconds`.
bool wait_for_button(const Program& program, const wchar_t* label, int seconds,
                     double& longest_answer) {
    const Clock::time_point start_time = Clock::now();
    while (ms_since(start_time) < seconds * 1000.0) {
        longest_answer = std::max(longest_answer, answer_ms(program.window));
        if (IsWindowEnabled(program.item(IDC_SYNC_MEASURE)) &&
            text_of(program.item(IDC_SYNC_MEASURE)) == label) {
            return true;
        }
        Sleep(20);
    }
    return false;
}

bool wait_for_status(const Program& program, const char* prefix, int seconds) {
    const Clock::time_point start_time = Clock::now();
    while (ms_since(start_time) < seconds * 1000.0) {
        if (program.text(IDC_SYNC_STATUS).rfind(prefix, 0) == 0) {
            return true;
        }
        Sleep(20);
    }
    return false;
}

std::wstring clipboard_text() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) {
        return text;
    }
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* locked = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = locked;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The speakers' check boxes, in order.
std::vector<HWND> speaker_boxes(const Program& program) {
    std::vector<HWND> boxes;
    for (int id = IDC_SYNC_SPEAKER_FIRST; const HWND box = GetDlgItem(program.window, id); ++id) {
        boxes.push_back(box);
    }
    return boxes;
}

bool named_in(const std::string& name, const std::string& names) {
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t end = std::min(names.find(',', start), names.size());
        if (names.compare(start, end - start, name) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool checked(HWND box) {
    DWORD_PTR state = 0;
    SendMessageTimeoutW(box, BM_GETCHECK, 0, 0, SMTO_NORMAL, 5000, &state);
    return state == BST_CHECKED;
}

// Unchecks every speaker not named, with the mouse or by Tab and Space.
// The speakers whose boxes are checked, comma-separated, in the window's order.
std::string checked_speakers(const Program& program) {
    std::string names;
    for (const HWND box : speaker_boxes(program)) {
        if (checked(box)) {
            if (!names.empty()) {
                names += ',';
            }
            names += utf8(text_of(box));
        }
    }
    return names;
}

// Checks the boxes of the speakers named and unchecks the others, by click or by Tab and Space;
// the window may have kept other choices from an earlier measurement.
void choose_speakers(const Program& program, const std::string& names, bool keyboard) {
    const std::vector<HWND> boxes = speaker_boxes(program);
    const auto wrong = [&](HWND box) {
        return named_in(utf8(text_of(box)), names) != checked(box);
    };
    for (int presses = 0; presses < 40; ++presses) {
        if (std::none_of(boxes.begin(), boxes.end(), wrong)) {
            break;
        }
        if (!keyboard) {
            for (const HWND box : boxes) {
                if (wrong(box)) {
                    click_on(box);
                    Sleep(150);
                }
            }
            continue;
        }
        tab_on(program);
        const HWND focus = focused_in(program);
        for (const HWND box : boxes) {
            if (box == focus && wrong(box)) {
                press_until(VK_SPACE, [&] { return !wrong(box); });
            }
        }
    }
    std::printf("speakers: %s\n", checked_speakers(program).c_str());
    std::printf("microphone: %s\n", program.text(IDC_SYNC_MIC_LIST).c_str());
    std::printf("plan: %s\n", program.text(IDC_SYNC_PLAN).c_str());
}

int close_and_wait(Program& program) {
    PostMessageW(program.window, WM_CLOSE, 0, 0);
    DWORD status = 3;
    if (WaitForSingleObject(program.process.hProcess, 10000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(program.process.hProcess, &status)) {
        std::printf("the program did not end within 10 s of its window closing\n");
        return 3;
    }
    std::printf("exit status: %lu\n", status);
    return 0;
}

// Waits, with the marker written (holding `note`), until the caller has deleted it.
void hand_over(const char* marker, const std::string& note = {}) {
    if (FILE* file = std::fopen(marker, "w")) {
        std::fputs(note.c_str(), file);
        std::fclose(file);
    }
    for (int i = 0; i < 300 && GetFileAttributesA(marker) != INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(100);
    }
}

int measure(const char* exe, const std::string& speakers, bool keyboard,
            const char* marker = nullptr, bool leave_out = false) {
    Program program;
    if (!start(exe, program)) {
        return 3;
    }
    choose_speakers(program, speakers, keyboard);
    if (keyboard) {
        press_key(VK_RETURN); // the button is the default, and has the focus
    } else {
        click_on(program.item(IDC_SYNC_MEASURE));
    }
    // The measurement ends with figures, or fails at once: either way the button may measure
    // again and the status line tells the outcome.
    // The longest answers while the measurement plays and is analysed (the button says STOP
    // before and after the window answered), and otherwise: as it starts, and as the window
    // turns to its result, which it builds in one go.
    double longest = 0;
    double longest_turning = 0;
    const Clock::time_point pressed = Clock::now();
    std::string focus_while_measuring = "never seen";
    int progress_before = 0;
    std::string progress_back = "none";
    std::vector<std::string> statuses; // each status line shown, in turn
    while (true) {
        // The bar's text, "Measuring: 40 %": it must never go back.
        const std::wstring bar = text_of(program.item(IDC_SYNC_PROGRESS));
        const std::size_t digits = bar.find_first_of(L"0123456789");
        if (digits != std::wstring::npos) {
            const int percent = std::stoi(bar.substr(digits));
            if (percent < progress_before && progress_back == "none") {
                progress_back =
                    std::to_string(progress_before) + " % to " + std::to_string(percent) + " %";
            }
            progress_before = std::max(progress_before, percent);
        }
        const bool was_measuring = text_of(program.item(IDC_SYNC_MEASURE)) == L"STOP";
        if (was_measuring && focus_while_measuring == "never seen") {
            const HWND focus = focused_in(program);
            focus_while_measuring =
                focus == nullptr ? "nowhere"
                                 : std::to_string(GetDlgCtrlID(focus)) +
                                       (IsWindowEnabled(focus) ? " (enabled)" : " (disabled)");
        }
        const double answer = answer_ms(program.window);
        const std::wstring label = text_of(program.item(IDC_SYNC_MEASURE));
        double& longest_now = was_measuring && label == L"STOP" ? longest : longest_turning;
        longest_now = std::max(longest_now, answer);
        const std::string status = program.text(IDC_SYNC_STATUS);
        if (statuses.empty() || statuses.back() != status) {
            statuses.push_back(status);
        }
        if (label != L"STOP" && IsWindowEnabled(program.item(IDC_SYNC_MEASURE)) &&
            status != "Ready to measure" && status.rfind("Starting", 0) != 0 &&
            ms_since(pressed) > 200) {
            break;
        }
        if (ms_since(pressed) > 120000) {
            std::printf("no result within 120 s: %s\n", status.c_str());
            return 3;
        }
        Sleep(20);
    }
    std::printf("button: %s\n", utf8(text_of(program.item(IDC_SYNC_MEASURE))).c_str());
    std::printf("status: %s\n", program.text(IDC_SYNC_STATUS).c_str());
    std::printf("verdict: %s\n", one_line(program.text(IDC_SYNC_VERDICT)).c_str());
    for (const std::string& shown : statuses) {
        std::printf("status shown: %s\n", shown.c_str());
    }
    std::printf("focus while measuring: %s (the button is %d)\n", focus_while_measuring.c_str(),
                IDC_SYNC_MEASURE);
    std::printf("progress went back: %s\n", progress_back.c_str());
    std::printf("longest answer: %.0f ms\n", longest);
    std::printf("longest answer otherwise: %.0f ms\n", longest_turning);
    std::printf("timeline: %s\n", program.text(IDC_SYNC_TIMELINE).c_str());
    std::printf("table:\n%s\n", program.text(IDC_SYNC_TABLE).c_str());
    if (keyboard) {
        // From the button, on through the Tab order until Copy has the focus.
        for (int i = 0; i < 8 && focused_in(program) != program.item(IDC_SYNC_COPY); ++i) {
            tab_on(program);
        }
        std::printf("copy focused: %s (the focus on %d)\n",
                    focused_in(program) == program.item(IDC_SYNC_COPY) ? "yes" : "no",
                    GetDlgCtrlID(focused_in(program)));
        const std::wstring table = text_of(program.item(IDC_SYNC_TABLE));
        std::printf("clipboard holds the table: %s\n",
                    press_until(VK_SPACE, [&] { return clipboard_text() == table; }) ? "yes"
                                                                                     : "no");
    }
    if (leave_out) {
        // Back to the set-up, where the outputs not heard can be left out with one click.
        click_on(program.item(IDC_SYNC_SETUP));
        const HWND button = program.item(IDC_SYNC_LEAVE_OUT);
        for (int i = 0; i < 250 && !IsWindowVisible(button); ++i) {
            Sleep(20);
        }
        std::printf("leave out offered: %s\n", IsWindowVisible(button) ? "yes" : "no");
        click_on(button);
        for (int i = 0; i < 250 && IsWindowVisible(button); ++i) {
            Sleep(20);
        }
        std::printf("left out: %s\n", program.text(IDC_SYNC_STATUS).c_str());
        std::printf("checked after: %s\n", checked_speakers(program).c_str());
        std::printf("leave out offered after: %s\n", IsWindowVisible(button) ? "yes" : "no");
    }
    std::fflush(stdout);
    if (marker != nullptr) {
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        Sleep(300);
        hand_over(marker, program.text(IDC_SYNC_STATUS));
    }
    return close_and_wait(program);
}

// Types text as a person would, a character at a time.
void type_text(const std::string& text) {
    for (const char c : text) {
        INPUT keys[2]{};
        for (int i = 0; i < 2; ++i) {
            keys[i].type = INPUT_KEYBOARD;
            keys[i].ki.wScan = static_cast<WORD>(static_cast<unsigned char>(c));
            keys[i].ki.dwFlags = KEYEVENTF_UNICODE | (i == 1 ? KEYEVENTF_KEYUP : 0);
        }
        SendInput(2, keys, sizeof(INPUT));
        Sleep(10);
    }
    Sleep(200);
}

// Identify speakers: each status line shown until the chimes end (or, with `stop`, until the
// first plays and the button is pressed again), and how long they took.
int identify(const char* exe, const std::string& speakers, bool stop) {
    Program program;
    if (!start(exe, program)) {
        return 3;
    }
    choose_speakers(program, speakers, false);
    const HWND button = program.item(IDC_SYNC_IDENTIFY);
    std::printf("button: %s\n", utf8(text_of(button)).c_str());
    click_on(button);
    const Clock::time_point pressed = Clock::now();
    std::vector<std::string> statuses;
    bool stop_pressed = false;
    Clock::time_point stopped_at = pressed;
    while (ms_since(pressed) < 30000) {
        const std::string status = program.text(IDC_SYNC_STATUS);
        if (statuses.empty() || statuses.back() != status) {
            statuses.push_back(status);
        }
        if (status.rfind("Each checked speaker", 0) == 0 ||
            status.rfind("The chimes stopped", 0) == 0 || status.rfind("Could not", 0) == 0) {
            break;
        }
        if (stop && !stop_pressed && status.rfind("The chime plays", 0) == 0) {
            std::printf("button while playing: %s, measure enabled: %s\n",
                        utf8(text_of(button)).c_str(),
                        IsWindowEnabled(program.item(IDC_SYNC_MEASURE)) ? "yes" : "no");
            Sleep(150);
            click_on(button);
            stop_pressed = true;
            stopped_at = Clock::now();
        }
        Sleep(10);
    }
    for (const std::string& shown : statuses) {
        std::printf("status shown: %s\n", shown.c_str());
    }
    std::printf("took: %.0f ms\n", ms_since(pressed));
    if (stop_pressed) {
        std::printf("stopped after: %.0f ms\n", ms_since(stopped_at));
    }
    std::printf("button after: %s, measure enabled: %s\n", utf8(text_of(button)).c_str(),
                IsWindowEnabled(program.item(IDC_SYNC_MEASURE)) ? "yes" : "no");
    std::fflush(stdout);
    return close_and_wait(program);
}

// Types PATH into the Save dialog that the window opens, presses Enter and prints what the
// window says then; false where no dialog showed or nothing was said.
bool save_in_dialog(Program& program, const char* path) {
    // The dialog, owned by the window, once it shows.
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && dialog == nullptr; ++i) {
        Sleep(20);
        const HWND foreground = GetForegroundWindow();
        if (foreground != nullptr && foreground != program.window &&
            GetWindow(foreground, GW_OWNER) == program.window) {
            dialog = foreground;
        }
    }
    if (dialog == nullptr) {
        std::printf("no Save dialog showed\n");
        return false;
    }
    Sleep(500);
    // The file name box has the focus, with the name proposed selected: typing replaces it.
    press_key('A', VK_CONTROL);
    type_text(path);
    press_key(VK_RETURN);
    if (!wait_for_status(program, "Saved", 10) && !wait_for_status(program, "Could not", 1)) {
        std::printf("nothing said after saving: %s\n", program.text(IDC_SYNC_STATUS).c_str());
        return false;
    }
    std::printf("saved: %s\n", program.text(IDC_SYNC_STATUS).c_str());
    std::fflush(stdout);
    return true;
}

int save(const char* exe, const std::string& speakers, const char* path) {
    Program program;
    if (!start(exe, program)) {
        return 3;
    }
    choose_speakers(program, speakers, false);
    click_on(program.item(IDC_SYNC_MEASURE));
    double longest = 0;
    if (!wait_for_button(program, L"MEASURE AGAIN", 120, longest)) {
        std::printf("no result within 120 s: %s\n", program.text(IDC_SYNC_STATUS).c_str());
        return 3;
    }
    std::printf("status: %s\n", program.text(IDC_SYNC_STATUS).c_str());
    std::printf("verdict: %s\n", one_line(program.text(IDC_SYNC_VERDICT)).c_str());
    click_on(program.item(IDC_SYNC_SAVE));
    if (!save_in_dialog(program, path)) {
        return 3;
    }
    return close_and_wait(program);
}

int save_last(const char* exe, const char* path) {
    Program program;
    if (!start(exe, program)) {
        return 3;
    }
    const HWND button = program.item(IDC_SYNC_SAVE_LAST);
    for (int i = 0; i < 30 && focused_in(program) != button; ++i) {
        tab_on(program);
    }
    if (focused_in(program) != button) {
        std::printf("Tab never reached Save last result (shown: %s)\n",
                    IsWindowVisible(button) ? "yes" : "no");
        return 3;
    }
    std::printf("save last: %s\n", utf8(text_of(button)).c_str());
    press_key(VK_SPACE);
    if (!save_in_dialog(program, path)) {
        return 3;
    }
    return close_and_wait(program);
}

// Where a stop's measurement is started from: a click on the button, or Enter with the focus on
// the microphone's list or on a speaker's check box.
enum class StartFrom { click, list, box };

int stop(const char* exe, const std::string& speakers, bool close, bool in_report, StartFrom from,
         const char* marker) {
    Program program;
    if (!start(exe, program)) {
        return 3;
    }
    choose_speakers(program, speakers, false);
    if (from == StartFrom::click) {
        click_on(program.item(IDC_SYNC_MEASURE));
    } else {
        const HWND target = from == StartFrom::list ? program.item(IDC_SYNC_MIC_LIST)
                                                    : speaker_boxes(program).front();
        for (int i = 0; i < 16 && focused_in(program) != target; ++i) {
            tab_on(program);
        }
        if (focused_in(program) != target) {
            std::printf("Tab never reached control %d\n", GetDlgCtrlID(target));
            return 3;
        }
        // A key lost on its way (the window busy with a device list) is pressed again, as a
        // person would; a measurement that Enter never starts fails the case.
        const auto started = [&] {
            return text_of(program.item(IDC_SYNC_MEASURE)) == L"STOP";
        };
        int presses = 1;
        while (!press_until(VK_RETURN, started) && presses < 3) {
            ++presses;
        }
        if (!started()) {
            std::printf("Enter on control %d did not start the measurement (the focus on %d): %s\n",
                        GetDlgCtrlID(target), GetDlgCtrlID(focused_in(program)),
                        program.text(IDC_SYNC_STATUS).c_str());
            return 3;
        }
        if (presses > 1) {
            std::printf("note: Enter was pressed %d times before it started\n", presses);
        }
    }
    if (!wait_for_status(program, "Playing", 20)) {
        std::printf("no sound played: %s\n", program.text(IDC_SYNC_STATUS).c_str());
        return 3;
    }
    if (in_report) {
        if (!wait_for_status(program, "Reading the machine's report", 60)) {
            std::printf("the report was never read: %s\n", program.text(IDC_SYNC_STATUS).c_str());
            return 3;
        }
        Sleep(2000); // the processor query (cmd.exe, then the query) has started by now
    } else {
        Sleep(1000);
    }
    const Clock::time_point asked = Clock::now();
    if (close) {
        press_key(VK_F4, VK_MENU);
        if (WaitForSingleObject(program.process.hProcess, 10000) != WAIT_OBJECT_0) {
            std::printf("the program did not end within 10 s of Alt+F4\n");
            return 3;
        }
        std::printf("ended after: %.0f ms\n", ms_since(asked));
    } else {
        press_key(VK_ESCAPE);
        double longest = 0;
        // Stopped in the report, the figures are shown, and the button measures again.
        if (!wait_for_button(program, in_report ? L"MEASURE AGAIN" : L"MEASURE SPEAKERS", 10,
                             longest)) {
            std::printf("the measurement did not stop within 10 s of Esc: %s\n",
                        program.text(IDC_SYNC_STATUS).c_str());
            return 3;
        }
        std::printf("stopped after: %.0f ms\n", ms_since(asked));
        std::printf("status: %s\n", program.text(IDC_SYNC_STATUS).c_str());
    }
    std::fflush(stdout);
    hand_over(marker);
    return close ? 0 : close_and_wait(program);
}

int list_selection(HWND list) {
    DWORD_PTR selection = static_cast<DWORD_PTR>(CB_ERR);
    SendMessageTimeoutW(list, CB_GETCURSEL, 0, 0, SMTO_NORMAL, 5000, &selection);
    return static_cast<int>(selection);
}

// An arrow key in a drop-down, waiting until its selection has moved: it tells its parent of
// the new choice while it takes the key, so the parent has answered by then too. False at either
// end of the list, where the key would move nothing.
bool move_in_list(HWND list, WORD key) {
    const int before = list_selection(list);
    DWORD_PTR count = 0;
    SendMessageTimeoutW(list, CB_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &count);
    if (before < 0 || (key == VK_UP && before == 0) ||
        (key == VK_DOWN && before + 1 >= static_cast<int>(count))) {
        return false;
    }
    return press_until(key, [&] { return list_selection(list) != before; });
}

// The choices a fresh window shows, as the last measurement left them.
int choices(const char* exe) {
    Program program;
    if (!start(exe, program)) {
        return 3;
    }
    std::printf("speakers: %s\n", checked_speakers(program).c_str());
    std::printf("microphone: %s\n", program.text(IDC_SYNC_MIC_LIST).c_str());
    std::fflush(stdout);
    return close_and_wait(program);
}

int refused(const char* exe) {
    Program program;
    if (!start(exe, program)) {
        return 3;
    }
    for (int i = 0; i < 8 && focused_in(program) != program.item(IDC_SYNC_MIC_LIST); ++i) {
        tab_on(program);
    }
    if (focused_in(program) != program.item(IDC_SYNC_MIC_LIST)) {
        std::printf("Tab never reached the microphone\n");
        return 3;
    }
    const HWND list = program.item(IDC_SYNC_MIC_LIST);
    std::printf("first: %s\n", utf8(text_of(list)).c_str());
    // Wine lists the endpoints in an order of its own, so a refused one may lie above the
    // default as well as below it: down to the end first, then back and up.
    WORD back = VK_UP;
    int moves = 0;
    for (const WORD key : {WORD{VK_DOWN}, WORD{VK_UP}}) {
        back = key == VK_DOWN ? WORD{VK_UP} : WORD{VK_DOWN};
        moves = 0;
        while (moves < 10 && program.text(IDC_SYNC_MIC_NOTE).empty() && move_in_list(list, key)) {
            ++moves;
        }
        if (!program.text(IDC_SYNC_MIC_NOTE).empty()) {
            break;
        }
        for (int i = 0; i < moves; ++i) {
            move_in_list(list, back);
        }
        moves = 0;
    }
    std::printf("moved: %d %s\n", moves, back == VK_UP ? "down" : "up");
    std::printf("chosen: %s\n", utf8(text_of(list)).c_str());
    std::printf("note: %s\n", program.text(IDC_SYNC_MIC_NOTE).c_str());
    std::printf("measure enabled: %s\n",
                IsWindowEnabled(program.item(IDC_SYNC_MEASURE)) ? "yes" : "no");
    for (int i = 0; i < moves; ++i) {
        move_in_list(list, back);
    }
    std::printf("back: %s, measure enabled: %s\n", utf8(text_of(list)).c_str(),
                IsWindowEnabled(program.item(IDC_SYNC_MEASURE)) ? "yes" : "no");
    // The whole window within its monitor's work area, whatever the scaling.
    RECT outer{};
    GetWindowRect(program.window, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(program.window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    std::printf("fits: %s (window %ldx%ld at %ld,%ld; work area %ldx%ld)\n",
                outer.left >= work.left && outer.top >= work.top && outer.right <= work.right &&
                        outer.bottom <= work.bottom
                    ? "yes"
                    : "no",
                outer.right - outer.left, outer.bottom - outer.top, outer.left, outer.top,
                work.right - work.left, work.bottom - work.top);
    std::fflush(stdout);
    return close_and_wait(program);
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "measure") == 0) {
        const bool keyboard = argc == 5 && std::strcmp(argv[4], "--keyboard") == 0;
        const bool leave_out = argc == 5 && std::strcmp(argv[4], "--leave-out") == 0;
        return measure(argv[2], argv[3], keyboard, nullptr, leave_out);
    }
    if (argc == 6 && std::strcmp(argv[1], "stop") == 0) {
        const std::string how = argv[4];
        const StartFrom from = how.ends_with("-from-list")  ? StartFrom::list
                               : how.ends_with("-from-box") ? StartFrom::box
                                                            : StartFrom::click;
        return stop(argv[2], argv[3], how.rfind("close", 0) == 0, how.ends_with("-in-report"), from,
                    argv[5]);
    }
    if (argc == 5 && std::strcmp(argv[1], "save") == 0) {
        return save(argv[2], argv[3], argv[4]);
    }
    if (argc == 4 && std::strcmp(argv[1], "save-last") == 0) {
        return save_last(argv[2], argv[3]);
    }
    if (argc == 5 && std::strcmp(argv[1], "show") == 0) {
        return measure(argv[2], argv[3], false, argv[4]);
    }
    if (argc == 3 && std::strcmp(argv[1], "refused") == 0) {
        return refused(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "choices") == 0) {
        return choices(argv[2]);
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "identify") == 0) {
        return identify(argv[2], argv[3], argc == 5 && std::strcmp(argv[4], "stop") == 0);
    }
    std::fprintf(stderr, "usage: sync_window_driver measure EXE SPEAKERS [--keyboard] | stop EXE "
                         "SPEAKERS esc|close MARKER | refused EXE | choices EXE | identify EXE "
                         "SPEAKERS [stop]\n");
    return 2;
}
