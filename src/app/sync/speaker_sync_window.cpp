/*
 * Builds the window and turns its messages into work for the device lister, the measurement worker
 * and the identifying worker. Those run on threads of their own and post messages back; the
 * window's thread then fetches what they left, so the controls and the window's state are touched
 * here and not by them. The window shows either the set-up page or the result page, and measuring_
 * and identifying_ decide whether a button starts or stops. Speaker boxes match endpoints_.outputs
 * by index, while unchecked_ holds IDs.
 */
#include "speaker_sync_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include "fonts.h"
#include "progress_bar.h"
#include "sync_window_parts.h"
#include "sync_window_texts.h"
#include "timeline_view.h"
#include "widgets.h"
#include "win32/failure.h"
#include "win32/owners.h"
#include "win32/run_time_functions.h"
#include "win32/wide_text.h"

using namespace sync_window;

namespace {

void register_window_class(HINSTANCE instance, WNDPROC window_proc) {
    register_program_window_class(instance, TalvorSpeakerSync::class_name, window_proc, IDI_TALVOR);
    // Each of these classes must be registered before a control of it can be created, so a failure
    // ends the start here.
    if (!register_widget_classes(instance) || !register_progress_bar_class(instance) ||
        !register_timeline_class(instance)) {
        throw win32::Failure(win32::describe_last_error("Cannot register the window"));
    }
}

// The read-only table takes no Tab or Enter: those move the focus and press the button. The
// edit control's own procedure is kept in its user data, which the control leaves alone.
LRESULT CALLBACK table_proc(HWND table, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto edit_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(table, GWLP_USERDATA));
    // The edit control answers first; only its reply to WM_GETDLGCODE is altered below.
    const LRESULT result = CallWindowProcW(edit_proc, table, message, wparam, lparam);
    if (message == WM_GETDLGCODE) {
        // IsDialogMessageW asks for these flags before it uses a key itself. With the three taken
        // out, Tab and Enter stay with the dialog handling; the flag for the arrow keys is kept,
        // so those still move through the table.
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
        // Nothing is erased, since WM_PAINT fills the background itself; erasing here would paint
        // over the check boxes.
        return 1;
    case WM_PAINT: {
        const win32::Painting painting = win32::begin_paint(group);
        const HDC dc = painting.get().paint.hdc;
        const HWND parent = GetParent(group);
        // Walks the siblings below the group in the Z order and takes each visible one's rectangle
        // out of the area to paint. The fill further down covers the whole client area, so it
        // relies on this.
        for (HWND sibling = GetWindow(group, GW_HWNDNEXT); sibling != nullptr;
             sibling = GetWindow(sibling, GW_HWNDNEXT)) {
            RECT box{};
            if (IsWindowVisible(sibling) && GetWindowRect(sibling, &box)) {
                // The rectangle is in screen coordinates and the clipping needs the group's; its
                // two corners are converted as two points.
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
        // One character more for the ending null that GetWindowTextW writes, then cut to what was
        // copied: "Speakers" takes 9 and ends at 8.
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(group)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(group, text.data(), static_cast<int>(text.size()))));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        // The font belongs to whoever set it, so it is taken out of the device context before the
        // painting ends.
        if (old_font != nullptr) {
            SelectObject(dc, old_font);
        }
        return 0;
    }
    default:
        return CallWindowProcW(button_proc, group, message, wparam, lparam);
    }
}

} // namespace

// Members are initialised in the order of their declaration, whatever this list says:
// palette_source_ must be declared before palette_, and palette_ before both brushes.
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
    // The layout gives the size of the client area; the frame is added, because CreateWindowExW
    // takes the outer size.
    const layout::Size frame = sync_frame(system_dpi);
    // The returned handle is not kept. The check below reads window_, which therefore has to be
    // set while the creation messages are handled, from the `this` passed as the last argument.
    CreateWindowExW(window_ex_style, class_name, window_title, window_style, CW_USEDEFAULT,
                    CW_USEDEFAULT, places_.client.width + frame.width,
                    places_.client.height + frame.height, nullptr, nullptr, instance_, this);
    if (window_ == nullptr) {
        throw win32::Failure(win32::describe_last_error("Cannot create the window"));
    }
    // If the constructor throws, the destructor does not run, so the window is destroyed by hand
    // below. The members already made clean up after themselves.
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
        // Needs the status control, so it follows create_widgets; until then set_status shows text
        // without announcing it.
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
        // Made before list_message is posted and before the timer is set, because the handlers of
        // both use lister_ without a check. Posting, instead of calling request here, leaves the
        // listing until messages are being handled.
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
    // The lister and the worker join their threads as they go. Both post to the window's handle,
    // so they go before the window does.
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
    // For a child window the menu argument carries the control's ID, which comes back in
    // WM_COMMAND.
    const HWND control =
        CreateWindowExW(0, window_class, text, WS_CHILD | style, place.left, place.top,
                        place.width(), place.height(), window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    // Thrown during construction, this reaches the constructor's handler, which destroys the
    // window and the controls made so far.
    if (control == nullptr) {
        throw win32::Failure(win32::describe_last_error("Cannot create a control"));
    }
    return control;
}

// Tab follows the order in which the controls are made, so moving a line here changes the
// keyboard's path. Those made without WS_VISIBLE stay hidden until show_page decides on them.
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
    // The button's own procedure is stored before it is replaced: group_caption_proc reads it from
    // there at each message, and would call a null pointer if one came in between.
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
    // The timeline stands for the whole set, as these controls are made together; later calls end
    // here.
    if (timeline_ != nullptr) {
        return;
    }
    // Made for the first result, which keeps them out of start-up.
    verdict_ = create_control(L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, verdict_id);
    timeline_ = create_control(timeline_class_name, L"", 0, timeline_id);
    table_ = create_control(L"EDIT", L"",
                            WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                            table_id);
    // Stored first and replaced second, as for the speakers' caption: table_proc needs the edit
    // control's procedure from its first message on.
    SetWindowLongPtrW(table_, GWLP_USERDATA, GetWindowLongPtrW(table_, GWLP_WNDPROC));
    SetWindowLongPtrW(table_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(table_proc));
    copy_button_ = create_control(button_class_name, copy_label, WS_TABSTOP, copy_id);
    save_button_ = create_control(button_class_name, save_label, WS_TABSTOP, save_id);
    setup_button_ = create_control(button_class_name, setup_label, WS_TABSTOP, setup_id);
    // In the Tab order after the set-up's controls and before the main button.
    HWND after = plan_;
    // Each control goes directly behind the one placed before it, starting from plan_, so the Tab
    // order is the order of this list. Position, size and activation are left alone.
    for (const HWND control :
         {verdict_, timeline_, table_, copy_button_, save_button_, setup_button_}) {
        SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = control;
    }
    apply_looks();
}

void TalvorSpeakerSync::show_page(Page page) {
    page_ = page;
    const bool setup = page == Page::setup;
    if (!setup) {
        // Has to come before the loops below, which pass over result controls that do not exist
        // yet.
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
    // Comes last, so that it can show again the two buttons hidden above.
    update_plan();
}

void TalvorSpeakerSync::set_status(const std::string& text, bool announce) {
    set_text(status_, text);
    if (announce && status_live_) {
        status_live_->announce();
    }
}

void TalvorSpeakerSync::restore_focus() {
    // The remembered control may have been disabled or hidden since; giving it the focus would
    // leave the keyboard with nothing to work on. The measure button is next, and where that is
    // disabled, the page's own list or table.
    if (focus_ != nullptr && IsWindowEnabled(focus_) && IsWindowVisible(focus_)) {
        SetFocus(focus_);
    } else if (IsWindowEnabled(measure_button_)) {
        SetFocus(measure_button_);
    } else {
        SetFocus(page_ == Page::setup ? microphone_list_ : table_);
    }
}

bool TalvorSpeakerSync::handle_dialog_keys(MSG& message) {
    // True means that the message was used up, as Tab, Enter and Esc are, and must not be
    // dispatched again.
    return IsDialogMessageW(window_, &message) != FALSE;
}

void TalvorSpeakerSync::on_destroy() {
    KillTimer(window_, relist_timer);
    if (status_live_) {
        status_live_->forget();
    }
}

LRESULT TalvorSpeakerSync::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    // The shared handling sees each message first; only those it gives no result for go on to the
    // switch.
    if (const std::optional<LRESULT> handled = handle_top_level(message, wparam, lparam)) {
        return *handled;
    }
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        const int code = HIWORD(wparam);
        // Ends whatever is sounding, chimes and measurement alike, and leaves the window open.
        // stop_measuring is called whether or not a measurement runs.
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
        // Box IDs count up from speaker_first_id in the order of the outputs: speaker_first_id + 2
        // is outputs[2]. This comes before the switch on the buttons, so their IDs must stay below
        // speaker_first_id, or a click on one would be taken for a box.
        if (id >= speaker_first_id && code == BN_CLICKED) {
            const auto index = static_cast<std::size_t>(id - speaker_first_id);
            // Keeps an ID beyond the present list from reading past its end.
            if (index < endpoints_.outputs.size()) {
                const std::string& output = endpoints_.outputs[index].id;
                if (SendMessageW(speaker_boxes_[index], BM_GETCHECK, 0, 0) == BST_CHECKED) {
                    unchecked_.erase(output);
                } else {
                    // Stored by endpoint ID, because an index may mean another device after the
                    // next listing.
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
        // Applies where the command names its control; one that comes without a handle goes on.
        if (sender != nullptr && !IsWindowEnabled(sender)) {
            return 0; // a disabled button does nothing, whatever sends the command
        }
        switch (id) {
        case measure_id:
            // The same button starts and stops, so the state decides and not the ID; the identify
            // button works likewise.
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
            // After show_page, since until then the list is hidden and keys would go to a control
            // nobody sees.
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
        // Posted by the worker, so it may be handled after the measurement has ended here; a late
        // one must not replace the status shown by then.
        if (measuring_) {
            set_status(reporting_status, true);
        }
        return 0;
    case finished_message:
        on_finished();
        return 0;
    case identify_playing_message:
        // The wparam is the index into the speakers handed to the identifying worker, as its
        // thread posted it.
        on_identify_playing(static_cast<std::size_t>(wparam));
        return 0;
    case identify_finished_message:
        on_identified();
        return 0;
    case WM_TIMER:
        // Lists again only while the set-up page is in view, nothing is measured and the
        // microphone list is closed, so that the timer starts no listing while the user is picking
        // from the open list.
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
        // Taking also starts a listing asked for meanwhile, so it is done for each announcement;
        // where nothing is left to take, the controls stay as they are.
        if (std::optional<ListedDevices> listing = lister_->take()) {
            apply_listing(std::move(*listing));
        }
        return 0;
    case devices_message:
        // No listing is started beside a measurement; the change is only noted, in
        // devices_changed_.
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
        // A read-only edit control asks with WM_CTLCOLORSTATIC, as captions do, so the table is
        // told apart by its handle and not by the message.
        const bool field = control == table_ || control == microphone_list_ ||
                           message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLOREDIT;
        const bool note = control == microphone_note_ || control == plan_;
        SetTextColor(dc, colorref(note ? palette_.tip : palette_.text));
        SetBkColor(dc, colorref(field ? palette_.results : palette_.window));
        // Matches the background colour set above, or the text would stand on patches of another
        // shade. The brush stays the window's own: the system does not delete it, and it must
        // outlive the painting.
        return reinterpret_cast<LRESULT>(field ? field_brush_.get() : window_brush_.get());
    }
    case WM_CLOSE:
        // Closed while measuring: every stream ends first, out of sight, and then the window.
        if (measuring_) {
            // Hidden first, because the wait below holds up this thread and the window would look
            // frozen.
            ShowWindow(window_, SW_HIDE);
            worker_->stop();
            // Cannot lock up: the worker's messages are posted, so its thread never waits for this
            // one to handle them.
            worker_->wait();
        }
        // The identifying worker's destructor stops and joins its thread, so that it posts nothing
        // to a window already destroyed.
        identify_.reset(); // a chime that plays ends with it
        DestroyWindow(window_);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}
