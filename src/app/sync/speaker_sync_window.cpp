#include "speaker_sync_window.h"

#include <algorithm>
#include <cwchar>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "clipboard.h"
#include "fonts.h"
#include "line_ends.h"
#include "measurement_progress.h"
#include "microphone_choice.h"
#include "progress_bar.h"
#include "remembered_choices.h"
#include "result_files.h"
#include "report_json.h"
#include "sync_outcome.h"
#include "sync_window_texts.h"
#include "timeline_view.h"
#include "measurement/sync_duration.h"
#include "measurement/sync_words.h"
#include "widgets.h"
#include "win32/failure.h"
#include "win32/owners.h"
#include "win32/run_time_functions.h"
#include "win32/wide_text.h"

namespace {

constexpr const wchar_t* window_title = L"Talvor Speaker Sync";
constexpr const char* header_text = "\U0001F50A Talvor Speaker Sync";
constexpr const wchar_t* measure_label = L"MEASURE SPEAKERS";
constexpr const wchar_t* stop_label = L"STOP";
constexpr const wchar_t* again_label = L"MEASURE AGAIN";
constexpr const wchar_t* copy_label = L"Copy";
constexpr const wchar_t* save_label = L"Save\u2026";
constexpr const wchar_t* setup_label = L"Change set-up";
constexpr const wchar_t* identify_label = L"Identify speakers";
constexpr const wchar_t* identify_stop_label = L"Stop the chimes";
constexpr const wchar_t* leave_out_label = L"Leave out not heard";
constexpr const wchar_t* save_last_label = L"Save last result\u2026";

constexpr FontSpec header_font{Typeface::arial, 24, true};
constexpr FontSpec status_font{Typeface::arial, 15, true};
constexpr FontSpec caption_font{Typeface::arial, 14, true};
constexpr FontSpec control_font{Typeface::arial, 15};
constexpr FontSpec note_font{Typeface::arial, 13, false, true};
constexpr FontSpec table_font{Typeface::consolas, 13};
constexpr FontSpec button_font{Typeface::arial, 15, true};
constexpr FontSpec small_button_font{Typeface::arial, 13, true};
constexpr int focus_ring_width = 2; // pixels at 96 DPI
// Rows of the timeline without a figure: amber on the dark window, red on a light one, each
// over 4.5:1 against it.
constexpr appearance::Rgb alert_on_dark = 0xF2A33A;
constexpr appearance::Rgb alert_on_light = 0xB3261E;

constexpr DWORD window_style =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD window_ex_style = WS_EX_CONTROLPARENT;

// What the measurement's thread and the device watch post.
constexpr UINT announced_message = WM_APP + 1;
constexpr UINT progress_message = WM_APP + 2;
constexpr UINT finished_message = WM_APP + 3;
constexpr UINT devices_message = WM_APP + 4;
constexpr UINT listed_message = WM_APP + 5;
constexpr UINT list_message = WM_APP + 6;
constexpr UINT reporting_message = WM_APP + 7;
constexpr UINT identify_playing_message = WM_APP + 8;
constexpr UINT identify_finished_message = WM_APP + 9;
constexpr const char* listing_status = "Looking for the audio devices\u2026";
// The set-up lists the devices again this often, for what the system's news of them misses
// (Wine sends none).
constexpr UINT relist_timer = 1;
constexpr UINT relist_interval_ms = 2000;

// A dropped-down microphone list shows this many entries before it scrolls.
constexpr int dropped_entries = 8;

layout::Size sync_frame(UINT dpi) {
    return frame_size(window_style, window_ex_style, dpi);
}

int available_height(HMONITOR monitor, UINT dpi) {
    return work_area_of(monitor).height() - sync_frame(dpi).height;
}

SyncFonts create_fonts(UINT dpi) {
    return {
        create_font(header_font, dpi),      create_font({Typeface::emoji, header_font.size}, dpi),
        create_font(status_font, dpi),      create_font(caption_font, dpi),
        create_font(control_font, dpi),     create_font(note_font, dpi),
        create_font(table_font, dpi),       create_font(button_font, dpi),
        create_font(small_button_font, dpi)};
}

// The lines that `text` takes in `font` within `width` pixels, wrapped at words.
int wrapped_lines(HDC dc, HFONT font, const std::wstring& text, int width) {
    if (text.empty() || width <= 0) {
        return 0;
    }
    const HGDIOBJ old_font = SelectObject(dc, font);
    RECT place{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(dc, old_font);
    const int line = line_height(dc, font);
    return line > 0 ? (place.bottom - place.top + line - 1) / line : 0;
}

layout::SyncLayout lay_out_for(UINT dpi, int max_client_height, const SyncFonts& fonts,
                               std::size_t speakers, const std::wstring& verdict) {
    layout::SyncTextMetrics text;
    const win32::WindowDc screen = win32::get_dc(nullptr);
    const HDC dc = screen.get().dc;
    text.header_line =
        std::max(line_height(dc, fonts.header.get()), line_height(dc, fonts.header_emoji.get()));
    text.status_line = 2 * line_height(dc, fonts.status.get()); // a failure takes two lines
    text.caption_line = line_height(dc, fonts.caption.get());
    text.control_line = line_height(dc, fonts.control.get());
    text.tip_line = line_height(dc, fonts.note.get());
    text.verdict_line = line_height(dc, fonts.control.get());
    text.table_line = line_height(dc, fonts.table.get());
    for (const wchar_t* label : {measure_label, stop_label, again_label}) {
        text.button_text = std::max(text.button_text, text_width(dc, fonts.button.get(), label));
    }
    for (const wchar_t* label : {copy_label, save_label, setup_label}) {
        text.small_button_text =
            std::max(text.small_button_text, text_width(dc, fonts.small_button.get(), label));
    }
    for (const wchar_t* label :
         {identify_label, identify_stop_label, leave_out_label, save_last_label}) {
        text.setup_button_text =
            std::max(text.setup_button_text, text_width(dc, fonts.small_button.get(), label));
    }
    // The verdict wraps to the width that the layout gives the page.
    const int page_width = layout::lay_out_sync(dpi, text, speakers).header.width();
    return layout::lay_out_sync(dpi, text, speakers, max_client_height,
                                wrapped_lines(dc, fonts.control.get(), verdict, page_width));
}

void register_window_class(HINSTANCE instance, WNDPROC window_proc) {
    register_program_window_class(instance, TalvorSpeakerSync::class_name, window_proc, IDI_TALVOR);
    if (!register_widget_classes(instance) || !register_progress_bar_class(instance) ||
        !register_timeline_class(instance)) {
        throw win32::Failure(win32::describe_last_error("Cannot register the window"));
    }
}

// The read-only table takes no Tab or Enter: those move the focus and press the button. The
// edit control's own procedure is kept in its user data, which the control leaves alone.
LRESULT CALLBACK table_proc(HWND table, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto edit_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(table, GWLP_USERDATA));
    const LRESULT result = CallWindowProcW(edit_proc, table, message, wparam, lparam);
    if (message == WM_GETDLGCODE) {
        return result & ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    }
    return result;
}

// The speakers' caption is a group box around their check boxes, so that a screen reader says
// "Speakers, grouping" as the focus enters them. It looks as the caption did: its text on the
// window's background, without a frame. It paints every part of itself that no check box covers
// (the window clips its children, so nothing else paints there) and leaves the boxes to
// themselves, whatever order they paint in.
LRESULT CALLBACK group_caption_proc(HWND group, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto button_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(group, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        const win32::Painting painting = win32::begin_paint(group);
        const HDC dc = painting.get().paint.hdc;
        const HWND parent = GetParent(group);
        for (HWND sibling = GetWindow(group, GW_HWNDNEXT); sibling != nullptr;
             sibling = GetWindow(sibling, GW_HWNDNEXT)) {
            RECT box{};
            if (IsWindowVisible(sibling) && GetWindowRect(sibling, &box)) {
                MapWindowPoints(nullptr, group, reinterpret_cast<POINT*>(&box), 2);
                ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
            }
        }
        // The colours and brush the window gives its captions.
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC,
                                                                 reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(group)));
        RECT client{};
        GetClientRect(group, &client);
        FillRect(dc, &client, brush);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(group, WM_GETFONT, 0, 0));
        const HGDIOBJ old_font = font != nullptr ? SelectObject(dc, font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(group)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(group, text.data(), static_cast<int>(text.size()))));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (old_font != nullptr) {
            SelectObject(dc, old_font);
        }
        return 0;
    }
    default:
        return CallWindowProcW(button_proc, group, message, wparam, lparam);
    }
}

void show(HWND control, bool shown) {
    ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
}

// The common controls' visual styles, active on this thread while it lives: the Save dialog
// looks as the system's own do, though the program's manifest leaves them out.
class VisualStyles {
  public:
    explicit VisualStyles(HINSTANCE instance) {
        ACTCTXW context{};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.hModule = instance;
        context.lpResourceName = MAKEINTRESOURCEW(IDR_COMMON_CONTROLS_MANIFEST);
        context_ = CreateActCtxW(&context);
        if (context_ != INVALID_HANDLE_VALUE && !ActivateActCtx(context_, &cookie_)) {
            cookie_ = 0;
        }
    }
    ~VisualStyles() {
        if (cookie_ != 0) {
            DeactivateActCtx(0, cookie_);
        }
        if (context_ != INVALID_HANDLE_VALUE) {
            ReleaseActCtx(context_);
        }
    }
    VisualStyles(const VisualStyles&) = delete;
    VisualStyles& operator=(const VisualStyles&) = delete;

  private:
    HANDLE context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
};

} // namespace

TalvorSpeakerSync::TalvorSpeakerSync(HINSTANCE instance, PaletteSource palette_source)
    : instance_(instance), palette_source_(std::move(palette_source)), palette_(palette_source_()),
      window_brush_(CreateSolidBrush(colorref(palette_.window))),
      field_brush_(CreateSolidBrush(colorref(palette_.results))) {
    register_window_class(instance_, window_proc);
    // Laid out for the system's DPI and no speakers first, so that the window is created at its
    // size; on a monitor of another DPI it is laid out again, and once the devices are listed,
    // for them.
    const UINT system_dpi = win32::screen_dpi();
    const HMONITOR primary = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    fonts_ = create_fonts(system_dpi);
    places_ = lay_out_for(system_dpi, available_height(primary, system_dpi), fonts_,
                          endpoints_.outputs.size(), verdict_text_);
    const layout::Size frame = sync_frame(system_dpi);
    CreateWindowExW(window_ex_style, class_name, window_title, window_style, CW_USEDEFAULT,
                    CW_USEDEFAULT, places_.client.width + frame.width,
                    places_.client.height + frame.height, nullptr, nullptr, instance_, this);
    if (window_ == nullptr) {
        throw win32::Failure(win32::describe_last_error("Cannot create the window"));
    }
    try {
        dpi_ = win32::dpi_for_window(window_);
        fonts_dpi_ = system_dpi;
        if (dpi_ != system_dpi) {
            load_window_icons(window_, instance_, IDI_TALVOR, dpi_, icons_);
        }
        darken_title_bar(window_, palette_);
        worker_ = std::make_unique<MeasurementWorker>(
            window_, WorkerMessages{announced_message, progress_message, reporting_message,
                                    finished_message});
        create_widgets();
        status_live_.emplace(status_);
        if (dpi_ != system_dpi) {
            apply_layout(); // laid out again for the monitor it opened on
        } else {
            apply_looks();
        }
        show_page(Page::setup);
        keep_inside_work_area(window_);
        // The devices are listed once the window has shown: the audio stack loads meanwhile,
        // and would hold up the first paint.
        set_text(status_, listing_status);
        lister_ = std::make_unique<DeviceLister>(window_, listed_message);
        PostMessageW(window_, list_message, 0, 0);
    } catch (...) {
        DestroyWindow(window_);
        throw;
    }
    SetTimer(window_, relist_timer, relist_interval_ms, nullptr);
    focus_ = measure_button_;
    built_ = true;
}

TalvorSpeakerSync::~TalvorSpeakerSync() {
    watch_.reset();
    lister_.reset();
    worker_.reset(); // stops and joins a measurement still running
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

HWND TalvorSpeakerSync::create_control(const wchar_t* window_class, const wchar_t* text,
                                       DWORD style, int id) {
    // In its place, so that nothing moves before it shows.
    const layout::Rect place = place_of(id);
    const HWND control =
        CreateWindowExW(0, window_class, text, WS_CHILD | style, place.left, place.top,
                        place.width(), place.height(), window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    if (control == nullptr) {
        throw win32::Failure(win32::describe_last_error("Cannot create a control"));
    }
    return control;
}

void TalvorSpeakerSync::create_widgets() {
    header_ = create_control(label_class_name, win32::to_wide(header_text).c_str(), WS_VISIBLE,
                             header_id);
    status_ = create_control(L"STATIC", win32::to_wide(sync_ready_status).c_str(),
                             WS_VISIBLE | SS_LEFT | SS_NOPREFIX, status_id);
    progress_ = create_control(progress_bar_class_name, L"Measuring: 0 %", WS_VISIBLE, progress_id);
    microphone_caption_ = create_control(L"STATIC", L"Microphone", SS_LEFT, microphone_caption_id);
    microphone_list_ = create_control(L"COMBOBOX", L"Microphone",
                                      WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                                      microphone_list_id);
    microphone_note_ = create_control(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, microphone_note_id);
    speakers_caption_ = create_control(L"BUTTON", L"Speakers", BS_GROUPBOX, speakers_caption_id);
    SetWindowLongPtrW(speakers_caption_, GWLP_USERDATA,
                      GetWindowLongPtrW(speakers_caption_, GWLP_WNDPROC));
    SetWindowLongPtrW(speakers_caption_, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(group_caption_proc));
    plan_ = create_control(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, plan_id);
    identify_button_ = create_control(button_class_name, identify_label, WS_TABSTOP, identify_id);
    leave_out_button_ =
        create_control(button_class_name, leave_out_label, WS_TABSTOP, leave_out_id);
    save_last_button_ =
        create_control(button_class_name, save_last_label, WS_TABSTOP, save_last_id);
    measure_button_ =
        create_control(button_class_name, measure_label, WS_VISIBLE | WS_TABSTOP, measure_id);
}

void TalvorSpeakerSync::create_result_widgets() {
    if (timeline_ != nullptr) {
        return;
    }
    // Made for the first result, which keeps them out of start-up.
    verdict_ = create_control(L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, verdict_id);
    timeline_ = create_control(timeline_class_name, L"", 0, timeline_id);
    table_ = create_control(L"EDIT", L"",
                            WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                            table_id);
    SetWindowLongPtrW(table_, GWLP_USERDATA, GetWindowLongPtrW(table_, GWLP_WNDPROC));
    SetWindowLongPtrW(table_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(table_proc));
    copy_button_ = create_control(button_class_name, copy_label, WS_TABSTOP, copy_id);
    save_button_ = create_control(button_class_name, save_label, WS_TABSTOP, save_id);
    setup_button_ = create_control(button_class_name, setup_label, WS_TABSTOP, setup_id);
    // In the Tab order after the set-up's controls and before the main button.
    HWND after = plan_;
    for (const HWND control :
         {verdict_, timeline_, table_, copy_button_, save_button_, setup_button_}) {
        SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = control;
    }
    apply_looks();
}

void TalvorSpeakerSync::apply_listing(ListedDevices listing) {
    if (!watch_tried_) {
        // News of devices that come and go, from the first listing on.
        watch_tried_ = true;
        try {
            const HWND window = window_;
            watch_.emplace([window] { PostMessageW(window, devices_message, 0, 0); });
        } catch (const std::exception&) {
            // Without it, the timer still lists them again.
        }
    }
    const std::optional<diagnostics::AudioEndpointName> before = chosen_microphone();
    diagnostics::SyncEndpoints listed = std::move(listing.endpoints);
    const std::string failure = std::move(listing.failure);
    const auto same = [](const std::vector<diagnostics::AudioEndpointName>& a,
                         const std::vector<diagnostics::AudioEndpointName>& b) {
        return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
            return x.id == y.id && x.name == y.name && x.hands_free == y.hands_free &&
                   x.refusal == y.refusal;
        });
    };
    const bool outputs_changed =
        !same(listed.outputs, endpoints_.outputs) || speaker_boxes_.size() != listed.outputs.size();
    const bool captures_changed = !same(listed.captures, endpoints_.captures) ||
                                  microphone_entries_.size() != listed.captures.size();
    if (!outputs_changed && !captures_changed && failure == listing_failure_) {
        return; // nothing to list again: the choices and the focus stay as they are
    }
    endpoints_ = std::move(listed);
    listing_failure_ = failure;
    if (!remembered_read_) {
        // The last measurement's choices, read once the window shows, off its start-up.
        remembered_read_ = true;
        RememberedChoices remembered = read_remembered_choices();
        remembered_microphone_ = std::move(remembered.microphone_id);
        listed_outputs_.insert(remembered.listed_output_ids.begin(),
                               remembered.listed_output_ids.end());
        unchecked_.insert(remembered.unchecked_output_ids.begin(),
                          remembered.unchecked_output_ids.end());
    }
    SendMessageW(microphone_list_, CB_RESETCONTENT, 0, 0);
    microphone_entries_.clear();
    std::vector<diagnostics::AudioEndpointName> entries;
    for (std::size_t i = 0; i < endpoints_.captures.size(); ++i) {
        const diagnostics::AudioEndpointName& capture = endpoints_.captures[i];
        const LRESULT item = SendMessageW(
            microphone_list_, CB_ADDSTRING, 0,
            reinterpret_cast<LPARAM>(win32::to_wide(microphone_entry(capture)).c_str()));
        if (item >= 0) {
            microphone_entries_.push_back(i);
            entries.push_back(capture);
        }
    }
    const std::optional<std::size_t> microphone = choose_microphone(
        entries, before ? std::string_view(before->id) : std::string_view(), remembered_microphone_,
        endpoints_.default_capture ? std::string_view(endpoints_.default_capture->id)
                                   : std::string_view());
    const int chosen = microphone ? static_cast<int>(*microphone) : -1;
    SendMessageW(microphone_list_, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    if (outputs_changed) { // the check boxes stay, with the focus, where nothing changed
        create_speaker_boxes();
        apply_layout();
    }
    update_plan();
    // A problem with the devices is said once; once it is gone, the window is ready again.
    std::string problem = failure;
    if (problem.empty() && endpoints_.outputs.empty()) {
        problem = "No active output device was found to measure. Plug in or turn on a speaker "
                  "(Settings > System > Sound, Output).";
    } else if (problem.empty() && endpoints_.captures.empty()) {
        problem = "No microphone or other capture device was found, so no speaker can be heard. "
                  "Plug in or turn on a microphone (Settings > System > Sound, Input).";
    }
    if (measuring_) {
        return; // the measurement's own phase stays on the status line
    }
    if (!problem.empty()) {
        set_status(problem, true);
    } else if (device_problem_shown_ || !listed_once_) {
        set_status(sync_ready_status, true); // in place of the problem, or of the search
    }
    device_problem_shown_ = !problem.empty();
    listed_once_ = true;
}

void TalvorSpeakerSync::create_speaker_boxes() {
    for (const HWND box : speaker_boxes_) {
        DestroyWindow(box);
    }
    speaker_boxes_.clear();
    HWND after = speakers_caption_; // in the tab order, between the microphone and the button
    for (std::size_t i = 0; i < endpoints_.outputs.size(); ++i) {
        const diagnostics::AudioEndpointName& output = endpoints_.outputs[i];
        const HWND box = CreateWindowExW(
            0, L"BUTTON", win32::to_wide(speaker_entry(output)).c_str(),
            WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX | (page_ == Page::setup ? WS_VISIBLE : 0), 0, 0,
            0, 0, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(speaker_first_id + static_cast<int>(i))),
            instance_, nullptr);
        if (box == nullptr) {
            throw win32::Failure(win32::describe_last_error("Cannot create a control"));
        }
        SetWindowPos(box, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = box;
        // Every output is checked at first but a headset's call output, which would switch
        // the headset to a call's sound; the user's own choices hold while the device stays.
        if (listed_outputs_.insert(output.id).second && output.hands_free) {
            unchecked_.insert(output.id);
        }
        SendMessageW(box, BM_SETCHECK, unchecked_.contains(output.id) ? BST_UNCHECKED : BST_CHECKED,
                     0);
        if (measuring_) {
            EnableWindow(box, FALSE);
        }
        speaker_boxes_.push_back(box);
    }
    // Where a box went, its group paints again: the system repaints nothing under it there.
    InvalidateRect(speakers_caption_, nullptr, FALSE);
}

void TalvorSpeakerSync::apply_layout() {
    if (fonts_dpi_ != dpi_) {
        fonts_ = create_fonts(dpi_);
        fonts_dpi_ = dpi_;
    }
    places_ = lay_out_for(dpi_, available_height(monitor_of(window_), dpi_), fonts_,
                          endpoints_.outputs.size(), verdict_text_);
    apply_looks();
    resize_client(window_, places_.client);
    if (!moving_) {
        keep_inside_work_area(window_);
    }
    for (const HWND control : {header_, status_, progress_, microphone_caption_, microphone_list_,
                               microphone_note_, speakers_caption_, plan_, identify_button_,
                               leave_out_button_, save_last_button_, verdict_, timeline_, table_,
                               copy_button_, save_button_, setup_button_, measure_button_}) {
        if (control != nullptr) {
            move_to(control, place_of(GetDlgCtrlID(control)));
        }
    }
    for (std::size_t i = 0; i < speaker_boxes_.size() && i < places_.speakers.size(); ++i) {
        move_to(speaker_boxes_[i], places_.speakers[i]);
    }
    InvalidateRect(window_, nullptr, TRUE);
    InvalidateRect(speakers_caption_, nullptr, FALSE);
}

layout::Rect TalvorSpeakerSync::place_of(int id) const {
    switch (id) {
    case header_id:
        return places_.header;
    case status_id:
        return places_.status;
    case progress_id:
        return places_.progress;
    case microphone_caption_id:
        return places_.microphone_caption;
    case microphone_list_id: {
        // A drop-down list's height is its dropped height; the closed one follows its font.
        layout::Rect dropped = places_.microphone_list;
        dropped.bottom = dropped.top + places_.microphone_list.height() * (dropped_entries + 1);
        return dropped;
    }
    case microphone_note_id:
        return places_.microphone_note;
    case speakers_caption_id: {
        // The group box takes in the check boxes under its caption.
        layout::Rect group = places_.speakers_caption;
        for (const layout::Rect& box : places_.speakers) {
            group.bottom = std::max(group.bottom, box.bottom);
        }
        return group;
    }
    case plan_id:
        return places_.plan;
    case verdict_id:
        return places_.verdict;
    case timeline_id:
        return places_.timeline;
    case table_id:
        return places_.table;
    case copy_id:
        return places_.copy_button;
    case identify_id:
        return places_.identify_button;
    case leave_out_id:
    case save_last_id: // the two are never offered at once
        return places_.leave_out_button;
    case save_id:
        return places_.save_button;
    case setup_id:
        return places_.setup_button;
    case measure_id:
        return places_.measure_button;
    default:
        return {};
    }
}

void TalvorSpeakerSync::apply_looks() {
    const int edge_width = palette_.high_contrast ? layout::scale(1, dpi_) : 0;
    set_label_look(
        header_, {fonts_.header.get(), fonts_.header_emoji.get(), palette_.text, palette_.window});
    SendMessageW(status_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.status.get()), TRUE);
    for (const HWND caption : {microphone_caption_, speakers_caption_}) {
        SendMessageW(caption, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.caption.get()), TRUE);
    }
    for (const HWND note : {microphone_note_, plan_}) {
        SendMessageW(note, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.note.get()), TRUE);
    }
    SendMessageW(microphone_list_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.control.get()),
                 TRUE);
    for (const HWND box : speaker_boxes_) {
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.control.get()), TRUE);
    }
    if (table_ != nullptr) {
        SendMessageW(table_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.table.get()), TRUE);
        SendMessageW(verdict_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.control.get()), TRUE);
    }
    const auto button_look = [&](HFONT font) {
        return ButtonLook{font,
                          palette_.button,
                          palette_.button_hover,
                          palette_.button_disabled,
                          palette_.button_text,
                          palette_.button_text_disabled,
                          palette_.button_hover_text,
                          palette_.window,
                          places_.button_radius,
                          layout::scale(focus_ring_width, dpi_),
                          palette_.high_contrast,
                          edge_width};
    };
    set_button_look(measure_button_, button_look(fonts_.button.get()));
    for (const HWND button : {copy_button_, save_button_, setup_button_, identify_button_,
                              leave_out_button_, save_last_button_}) {
        if (button != nullptr) {
            set_button_look(button, button_look(fonts_.small_button.get()));
        }
    }
    // In High Contrast the button's fill may be the window's colour: the marks take the text's.
    const appearance::Rgb mark = palette_.high_contrast ? palette_.text : palette_.button;
    set_progress_look(progress_,
                      {palette_.frame, mark, palette_.window, palette_.text, edge_width});
    const int line = std::max(1, layout::scale(1, dpi_));
    if (timeline_ != nullptr) {
        // Rows without a figure in a colour of their own, which their cross repeats; High
        // Contrast gives it none, and the cross tells them apart alone.
        const bool dark = appearance::contrast_ratio(palette_.window, 0x000000) <
                          appearance::contrast_ratio(palette_.window, 0xFFFFFF);
        const appearance::Rgb alert =
            palette_.high_contrast ? palette_.text : (dark ? alert_on_dark : alert_on_light);
        set_timeline_look(timeline_, {.font = fonts_.note.get(),
                                      .name_font = fonts_.control.get(),
                                      .text = palette_.text,
                                      .muted = palette_.tip,
                                      .marker = mark,
                                      .band = palette_.tip,
                                      .alert = alert,
                                      .background = palette_.window,
                                      .row_height = places_.timeline_row,
                                      .axis_height = places_.timeline_axis,
                                      .legend_height = places_.timeline_legend,
                                      .marker_radius = layout::scale(5, dpi_),
                                      .line_width = line});
    }
}

void TalvorSpeakerSync::follow_palette() {
    const appearance::Palette latest = palette_source_();
    if (latest == palette_) {
        return;
    }
    palette_ = latest;
    window_brush_ = win32::Brush(CreateSolidBrush(colorref(palette_.window)));
    field_brush_ = win32::Brush(CreateSolidBrush(colorref(palette_.results)));
    darken_title_bar(window_, palette_);
    apply_looks();
    RedrawWindow(window_, nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TalvorSpeakerSync::show_page(Page page) {
    page_ = page;
    const bool setup = page == Page::setup;
    if (!setup) {
        create_result_widgets();
    }
    for (const HWND control : {microphone_caption_, microphone_list_, microphone_note_,
                               speakers_caption_, plan_, identify_button_}) {
        show(control, setup);
    }
    // update_plan shows these where there are outputs to leave out, or a result kept.
    show(leave_out_button_, false);
    show(save_last_button_, false);
    for (const HWND box : speaker_boxes_) {
        show(box, setup);
    }
    for (const HWND control :
         {verdict_, timeline_, table_, copy_button_, save_button_, setup_button_}) {
        if (control != nullptr) {
            show(control, !setup);
        }
    }
    SetWindowTextW(measure_button_, setup ? measure_label : again_label);
    update_plan();
}

void TalvorSpeakerSync::update_plan() {
    const std::optional<diagnostics::AudioEndpointName> microphone = chosen_microphone();
    const std::size_t speakers = chosen_speakers().size();
    const bool fit = microphone && microphone->refusal.empty();
    std::string note;
    if (microphone && !fit) {
        note = microphone->refusal + " Choose another microphone.";
    } else if (!microphone && endpoints_.captures.empty()) {
        note = "No microphone or other capture device was found.";
    }
    set_text(microphone_note_, note);
    set_text(plan_, plan_line(speakers, fit));
    if (!measuring_ && !identifying_) {
        EnableWindow(measure_button_, fit && speakers > 0);
    }
    if (!measuring_) {
        EnableWindow(identify_button_, identifying_ || speakers > 0);
    }
    // Offered on the set-up page while an output that the last result did not hear is checked.
    const bool offer = page_ == Page::setup && !outputs_to_leave_out().empty();
    if (!offer && GetFocus() == leave_out_button_) {
        SetFocus(measure_button_);
    }
    show(leave_out_button_, offer);
    EnableWindow(leave_out_button_, offer && !measuring_ && !identifying_);
    // In its place otherwise, where an earlier measurement (of this run or an earlier one, which
    // a crash may have ended) has a result kept.
    const bool kept = page_ == Page::setup && !offer && result_kept();
    if (!kept && GetFocus() == save_last_button_) {
        SetFocus(measure_button_);
    }
    show(save_last_button_, kept);
    EnableWindow(save_last_button_, kept && !measuring_ && !identifying_);
}

void TalvorSpeakerSync::set_status(const std::string& text, bool announce) {
    set_text(status_, text);
    if (announce && status_live_) {
        status_live_->announce();
    }
}

std::optional<diagnostics::AudioEndpointName> TalvorSpeakerSync::chosen_microphone() const {
    const LRESULT item = SendMessageW(microphone_list_, CB_GETCURSEL, 0, 0);
    if (item < 0 || static_cast<std::size_t>(item) >= microphone_entries_.size()) {
        return std::nullopt;
    }
    return endpoints_.captures[microphone_entries_[static_cast<std::size_t>(item)]];
}

std::vector<diagnostics::AudioEndpointName> TalvorSpeakerSync::chosen_speakers() const {
    std::vector<diagnostics::AudioEndpointName> speakers;
    for (std::size_t i = 0; i < speaker_boxes_.size() && i < endpoints_.outputs.size(); ++i) {
        if (SendMessageW(speaker_boxes_[i], BM_GETCHECK, 0, 0) == BST_CHECKED) {
            speakers.push_back(endpoints_.outputs[i]);
        }
    }
    return speakers;
}

void TalvorSpeakerSync::enable_choices(bool enabled) {
    EnableWindow(microphone_list_, enabled);
    EnableWindow(identify_button_, enabled);
    EnableWindow(leave_out_button_, enabled);
    EnableWindow(save_last_button_, enabled);
    for (const HWND box : speaker_boxes_) {
        EnableWindow(box, enabled);
    }
    for (const HWND button : {copy_button_, save_button_, setup_button_}) {
        if (button != nullptr) {
            EnableWindow(button, enabled);
        }
    }
}

std::vector<std::size_t> TalvorSpeakerSync::outputs_to_leave_out() const {
    std::vector<std::size_t> outputs;
    for (std::size_t i = 0; i < speaker_boxes_.size() && i < endpoints_.outputs.size(); ++i) {
        const std::string& id = endpoints_.outputs[i].id;
        if (not_heard_.contains(id) && !unchecked_.contains(id)) {
            outputs.push_back(i);
        }
    }
    return outputs;
}

void TalvorSpeakerSync::leave_out_not_heard() {
    std::vector<std::string> names;
    for (const std::size_t i : outputs_to_leave_out()) {
        const diagnostics::AudioEndpointName& output = endpoints_.outputs[i];
        unchecked_.insert(output.id);
        SendMessageW(speaker_boxes_[i], BM_SETCHECK, BST_UNCHECKED, 0);
        names.push_back(diagnostics::quoted_name(output.name));
    }
    update_plan();
    if (!names.empty()) {
        set_status("Left out " + diagnostics::listed_names(names) +
                       ", not heard in the last measurement.",
                   true);
    }
}

void TalvorSpeakerSync::start_identifying() {
    std::vector<diagnostics::AudioEndpointName> speakers = chosen_speakers();
    if (speakers.empty() || measuring_ || identifying_) {
        return;
    }
    if (!identify_) {
        identify_ = std::make_unique<IdentifyWorker>(window_, identify_playing_message,
                                                     identify_finished_message);
    }
    identifying_ = true;
    identified_ = speakers;
    enable_choices(false);
    EnableWindow(measure_button_, FALSE); // nothing measures while the chimes play
    update_plan();                        // this button stays, to stop them
    SetWindowTextW(identify_button_, identify_stop_label);
    identify_->start(std::move(speakers));
}

void TalvorSpeakerSync::on_identify_playing(std::size_t speaker) {
    if (identifying_ && speaker < identified_.size() && !identify_->stopped()) {
        set_status(identify_status(identified_[speaker].name, speaker, identified_.size()), true);
    }
}

void TalvorSpeakerSync::on_identified() {
    if (!identifying_) {
        return;
    }
    const bool stopped = identify_->stopped();
    const std::string failure = identify_->take_failure();
    identifying_ = false;
    SetWindowTextW(identify_button_, identify_label);
    enable_choices(true);
    update_plan();
    set_status(!failure.empty() ? failure
               : stopped        ? std::string("The chimes stopped. ") + sync_ready_status + "."
                                : std::string("Each checked speaker played its chime. ") +
                               sync_ready_status + ".",
               true);
}

void TalvorSpeakerSync::start_measuring() {
    const std::optional<diagnostics::AudioEndpointName> microphone = chosen_microphone();
    std::vector<diagnostics::AudioEndpointName> speakers = chosen_speakers();
    if (!microphone || !microphone->refusal.empty() || speakers.empty()) {
        return;
    }
    // Kept for the next start: what this measurement used.
    remember_choices({microphone->id,
                      {listed_outputs_.begin(), listed_outputs_.end()},
                      {unchecked_.begin(), unchecked_.end()}});
    remembered_microphone_ = microphone->id;
    measuring_ = true;
    analysing_ = false;
    playing_again_.clear();
    measured_speakers_ = speakers.size();
    // Started with Enter from a check box or the list, the focus would stay on a control that is
    // disabled for the whole run: it moves to the button that stops it.
    SetFocus(measure_button_);
    enable_choices(false);
    SetWindowTextW(measure_button_, stop_label);
    progress_shown_ = MeasurementProgress();
    set_progress(progress_, 0);
    set_status("Starting the measurement\u2026", false);
    worker_->start(std::move(speakers), *microphone);
}

void TalvorSpeakerSync::stop_measuring() {
    if (!measuring_) {
        return;
    }
    worker_->stop();
    EnableWindow(measure_button_, FALSE);
    set_status("Stopping\u2026", true);
}

void TalvorSpeakerSync::on_announced() {
    if (measuring_ && !analysing_) {
        seconds_left_ = diagnostics::expected_measurement_seconds(measured_speakers_);
        set_status(playing_status(measured_speakers_, seconds_left_), true);
    }
}

void TalvorSpeakerSync::on_progress() {
    if (!measuring_) {
        return;
    }
    const diagnostics::SyncProgress progress = worker_->progress();
    set_progress(progress_, progress_shown_.update(progress));
    const int left = diagnostics::seconds_left(progress, measured_speakers_);
    if (progress.analysing && !analysing_) {
        analysing_ = true;
        set_status("Analysing what the microphone heard\u2026", true);
    } else if (!progress.analysing && (analysing_ || progress.playing_again != playing_again_)) {
        // Rounds played again, for the speakers named: the time left grows with them.
        analysing_ = false;
        playing_again_ = progress.playing_again;
        seconds_left_ = left;
        set_status(playing_again_status(playing_again_, left), true);
    } else if (!progress.analysing && left != seconds_left_) {
        // Quietly: a screen reader announces each phase, not every second.
        seconds_left_ = left;
        set_status(playing_again_.empty() ? playing_status(measured_speakers_, left)
                                          : playing_again_status(playing_again_, left),
                   false);
    }
}

void TalvorSpeakerSync::on_finished() {
    MeasurementResult result = worker_->take_result();
    measuring_ = false;
    analysing_ = false;
    drop_queued_input();
    enable_choices(true);
    EnableWindow(measure_button_, TRUE);
    if (result.measurement) {
        const bool report_skipped = result.report_skipped;
        set_progress(progress_, 1);
        GetLocalTime(&result_time_);
        result_ = std::move(result);
        not_heard_.clear();
        for (const diagnostics::SpeakerMeasurement& speaker : result_->measurement->speakers) {
            if (diagnostics::speaker_status(speaker) == diagnostics::SpeakerStatus::not_heard) {
                not_heard_.insert(speaker.speaker.id);
            }
        }
        show_result(*result_->measurement);
        keep_result();
        if (report_skipped) {
            set_status(result_status(*result_->measurement) + " " + report_skipped_note, true);
        }
    } else {
        // Nothing of an earlier measurement stays on show as if it were this one's: Copy and
        // Save… go with it.
        result_.reset();
        set_progress(progress_, 0);
        show_page(Page::setup);
        set_status(result.stopped
                       ? "Stopped before it finished, so there are no figures; nothing is left "
                         "playing. Measure again when you are ready."
                       : "The measurement failed: " + result.error,
                   true);
        if (!result.stopped && result.error == diagnostics::microphone_privacy_hint) {
            offer_privacy_settings();
        }
    }
    if (devices_changed_) {
        devices_changed_ = false;
        lister_->request();
    }
    update_plan();
    restore_focus();
}

// The switches that keep the microphone from desktop apps are on one settings page: offered,
// and opened only where the person says so.
void TalvorSpeakerSync::offer_privacy_settings() {
    const int answer = MessageBoxW(window_,
                                   L"Windows does not let desktop apps use the microphone.\n\n"
                                   L"Open the microphone's privacy settings now?",
                                   window_title, MB_YESNO | MB_ICONWARNING);
    const std::wstring page = win32::to_wide(diagnostics::microphone_privacy_page);
    if (answer == IDYES && !win32::open_settings_page(window_, page.c_str())) {
        set_status("The settings page could not be opened. " +
                       std::string(diagnostics::microphone_privacy_hint),
                   true);
    }
}

void TalvorSpeakerSync::show_result(const diagnostics::SyncMeasurement& measurement) {
    create_result_widgets();
    set_timeline_model(timeline_, timeline_model(measurement));
    table_text_ = win32::to_wide(with_crlf_line_ends(diagnostics::sync_table(measurement)));
    SetWindowTextW(table_, table_text_.c_str());
    // What to do comes first, above the picture; the window takes the height it needs.
    verdict_text_ = win32::to_wide(window_verdict(measurement));
    SetWindowTextW(verdict_, verdict_text_.c_str());
    apply_layout();
    show_page(Page::result);
    set_status(result_status(measurement), true);
}

void TalvorSpeakerSync::copy_table() {
    if (copy_to_clipboard(window_, table_text_)) {
        set_status("The table is on the clipboard.", true);
    } else {
        set_status(win32::describe_last_error("The table could not be copied"), true);
    }
}

std::string TalvorSpeakerSync::result_json() const {
    SyncOutcome outcome;
    outcome.measurement = result_->measurement;
    return result_->diagnostic ? complete_json(*result_->diagnostic, nullptr, &outcome)
                               : failed_json(result_->diagnostic_error, nullptr, &outcome);
}

void TalvorSpeakerSync::keep_result() const {
    // As soon as it is made, so that a crash, a closed window or a failed Save… loses nothing.
    keep_result_file(result_json());
}

void TalvorSpeakerSync::save_json() {
    if (result_ && result_->measurement) {
        save_as(result_json(), result_time_);
    }
}

void TalvorSpeakerSync::save_last_result() {
    const std::optional<KeptResult> kept = read_kept_result();
    if (!kept) {
        set_status("The last result could not be read; measure again.", true);
        update_plan();
        return;
    }
    save_as(kept->json, kept->written);
}

void TalvorSpeakerSync::save_as(const std::string& json, const SYSTEMTIME& measured) {
    const auto& dialog = win32::comdlg32();
    if (dialog.get_save_file_name == nullptr) {
        set_status("The Save dialog is not available on this PC; Copy puts the table on the "
                   "clipboard.",
                   true);
        return;
    }
    std::wstring path(32768, L'\0');
    // Named by when it was measured, so that a second measurement saved does not take the
    // first one's name.
    wchar_t default_name[64];
    const SYSTEMTIME& at = measured;
    swprintf(default_name, std::size(default_name), L"speaker-sync-%04u-%02u-%02u-%02u%02u.json",
             at.wYear, at.wMonth, at.wDay, at.wHour, at.wMinute);
    std::copy_n(default_name, std::wcslen(default_name), path.begin());
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = window_;
    request.lpstrFilter = L"JSON (*.json)\0*.json\0All files (*.*)\0*.*\0";
    request.lpstrFile = path.data();
    request.nMaxFile = static_cast<DWORD>(path.size());
    request.lpstrDefExt = L"json";
    request.lpstrTitle = L"Save the measurement as JSON";
    request.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
    bool saved = false;
    {
        const VisualStyles styles(instance_);
        saved = dialog.get_save_file_name(&request) != FALSE;
    }
    if (!saved) {
        const DWORD error = dialog.extended_error != nullptr ? dialog.extended_error() : 0;
        if (error != 0) {
            set_status("The Save dialog failed (error " + std::to_string(error) +
                           "); the result stays here.",
                       true);
        }
        return; // cancelled
    }
    path.resize(std::wcslen(path.c_str()));
    const std::string name = win32::to_utf8(path);
    if (const std::optional<std::string> failure = write_file(path, json)) {
        const std::wstring kept = kept_result_path();
        set_status("Could not save " + diagnostics::quoted_name(name) + ". " + *failure +
                       ". The result stays here" +
                       (kept.empty() ? std::string()
                                     : ", and a copy is kept as " +
                                           diagnostics::quoted_name(win32::to_utf8(kept))) +
                       ".",
                   true);
    } else {
        set_status("Saved as " + diagnostics::quoted_name(name) + ".", true);
    }
}

void TalvorSpeakerSync::restore_focus() {
    if (focus_ != nullptr && IsWindowEnabled(focus_) && IsWindowVisible(focus_)) {
        SetFocus(focus_);
    } else if (IsWindowEnabled(measure_button_)) {
        SetFocus(measure_button_);
    } else {
        SetFocus(page_ == Page::setup ? microphone_list_ : table_);
    }
}

bool TalvorSpeakerSync::handle_dialog_keys(MSG& message) {
    return IsDialogMessageW(window_, &message) != FALSE;
}

layout::Size TalvorSpeakerSync::window_size_at(UINT dpi) {
    const layout::Size client =
        lay_out_for(dpi, available_height(monitor_of(window_), dpi), create_fonts(dpi),
                    endpoints_.outputs.size(), verdict_text_)
            .client;
    const layout::Size frame = sync_frame(dpi);
    return {client.width + frame.width, client.height + frame.height};
}

void TalvorSpeakerSync::apply_dpi(UINT dpi) {
    dpi_ = dpi;
    load_window_icons(window_, instance_, IDI_TALVOR, dpi_, icons_);
    apply_layout();
}

void TalvorSpeakerSync::on_destroy() {
    KillTimer(window_, relist_timer);
    if (status_live_) {
        status_live_->forget();
    }
}

LRESULT TalvorSpeakerSync::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (const std::optional<LRESULT> handled = handle_top_level(message, wparam, lparam)) {
        return *handled;
    }
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        const int code = HIWORD(wparam);
        if (id == IDCANCEL) { // Esc
            if (identifying_) {
                identify_->stop();
            }
            stop_measuring();
            return 0;
        }
        if (id == microphone_list_id && code == CBN_SELCHANGE) {
            update_plan();
            return 0;
        }
        if (id >= speaker_first_id && code == BN_CLICKED) {
            const auto index = static_cast<std::size_t>(id - speaker_first_id);
            if (index < endpoints_.outputs.size()) {
                const std::string& output = endpoints_.outputs[index].id;
                if (SendMessageW(speaker_boxes_[index], BM_GETCHECK, 0, 0) == BST_CHECKED) {
                    unchecked_.erase(output);
                } else {
                    unchecked_.insert(output);
                }
            }
            update_plan();
            return 0;
        }
        if (code != BN_CLICKED) {
            break;
        }
        const HWND sender = reinterpret_cast<HWND>(lparam);
        if (sender != nullptr && !IsWindowEnabled(sender)) {
            return 0; // a disabled button does nothing, whatever sends the command
        }
        switch (id) {
        case measure_id:
            if (measuring_) {
                stop_measuring();
            } else {
                start_measuring();
            }
            return 0;
        case leave_out_id:
            leave_out_not_heard();
            return 0;
        case identify_id:
            if (identifying_) {
                identify_->stop();
            } else {
                start_identifying();
            }
            return 0;
        case copy_id:
            copy_table();
            return 0;
        case save_id:
            save_json();
            return 0;
        case save_last_id:
            save_last_result();
            return 0;
        case setup_id:
            show_page(Page::setup);
            set_status(sync_ready_status, true);
            SetFocus(microphone_list_);
            return 0;
        default:
            break;
        }
        break;
    }
    case announced_message:
        on_announced();
        return 0;
    case progress_message:
        on_progress();
        return 0;
    case reporting_message:
        if (measuring_) {
            set_status(reporting_status, true);
        }
        return 0;
    case finished_message:
        on_finished();
        return 0;
    case identify_playing_message:
        on_identify_playing(static_cast<std::size_t>(wparam));
        return 0;
    case identify_finished_message:
        on_identified();
        return 0;
    case WM_TIMER:
        if (wparam == relist_timer && !measuring_ && page_ == Page::setup &&
            IsWindowVisible(window_) &&
            SendMessageW(microphone_list_, CB_GETDROPPEDSTATE, 0, 0) == FALSE) {
            lister_->request();
        }
        return 0;
    case list_message:
        lister_->request();
        return 0;
    case listed_message:
        if (std::optional<ListedDevices> listing = lister_->take()) {
            apply_listing(std::move(*listing));
        }
        return 0;
    case devices_message:
        if (measuring_) {
            devices_changed_ = true;
        } else {
            lister_->request();
        }
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: {
        const auto dc = reinterpret_cast<HDC>(wparam);
        const auto control = reinterpret_cast<HWND>(lparam);
        const bool field = control == table_ || control == microphone_list_ ||
                           message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLOREDIT;
        const bool note = control == microphone_note_ || control == plan_;
        SetTextColor(dc, colorref(note ? palette_.tip : palette_.text));
        SetBkColor(dc, colorref(field ? palette_.results : palette_.window));
        return reinterpret_cast<LRESULT>(field ? field_brush_.get() : window_brush_.get());
    }
    case WM_CLOSE:
        // Closed while measuring: every stream ends first, out of sight, and then the window.
        if (measuring_) {
            ShowWindow(window_, SW_HIDE);
            worker_->stop();
            worker_->wait();
        }
        identify_.reset(); // a chime that plays ends with it
        DestroyWindow(window_);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}
