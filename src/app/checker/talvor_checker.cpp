#include "talvor_checker.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "diagnostics/diagnostic.h"
#include "diagnostics/probes.h"
#include "diagnostics/report.h"
#include "fonts.h"
#include "layout.h"
#include "results_box.h"
#include "widgets.h"
#include "window_metrics.h"
#include "win32/failure.h"
#include "win32/run_time_functions.h"
#include "win32/system_library.h"
#include "win32/wide_text.h"

namespace {

constexpr const wchar_t* window_title = L"Talvor Pro Diagnostic & Stress Analyzer";
constexpr const char* header_text = "\U0001F6E1\uFE0F Talvor Pro Diagnostic";
constexpr const char* ready_text = "Ready to Scan System";
constexpr const wchar_t* run_label = L"RUN FULL DIAGNOSTIC";
constexpr const wchar_t* running_label = L"Analyzing Hardware...";
constexpr const wchar_t* rerun_label = L"RE-RUN ANALYZER";
// Shown after the error prefix for a failure that carries no description of its own.
constexpr std::string_view unexplained_failure = "The analysis stopped on an unexpected failure.";

constexpr FontSpec label_font{Typeface::arial, 24, true};
constexpr FontSpec status_font{Typeface::arial, 16, true};
constexpr FontSpec tip_font{Typeface::arial, 13, false, true};
constexpr FontSpec button_font{Typeface::arial, 15, true};
constexpr int focus_ring_width = 2; // pixels at 96 DPI

constexpr DWORD window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                               WS_CLIPCHILDREN; // no sizing border, no maximise box
constexpr DWORD window_ex_style = WS_EX_CONTROLPARENT;

// The window's frame (caption and borders) at a DPI.
layout::Size checker_frame(UINT dpi) {
    return frame_size(window_style, window_ex_style, dpi);
}

WindowFonts create_fonts(UINT dpi) {
    return {create_font(label_font, dpi),  create_font({Typeface::emoji, label_font.size}, dpi),
            create_font(status_font, dpi), create_font({Typeface::emoji, status_font.size}, dpi),
            create_font(tip_font, dpi),    create_font(button_font, dpi)};
}

// The tallest client area at a DPI that, with the window's frame, fits the monitor's work area.
int available_height(HMONITOR monitor, UINT dpi) {
    return work_area_of(monitor).height() - checker_frame(dpi).height;
}

// The widgets at a DPI, placed by what the fonts measure, in a client area no taller than
// `max_client_height`.
layout::WindowLayout lay_out_for(UINT dpi, int max_client_height, const WindowFonts& fonts) {
    layout::TextMetrics text;
    const win32::WindowDc screen = win32::get_dc(nullptr);
    const HDC dc = screen.get().dc;
    text.header_line =
        std::max(line_height(dc, fonts.label.get()), line_height(dc, fonts.label_emoji.get()));
    text.status_line =
        std::max(line_height(dc, fonts.status.get()), line_height(dc, fonts.status_emoji.get()));
    text.tip_line = line_height(dc, fonts.tip.get());
    for (const wchar_t* label : {run_label, running_label, rerun_label}) {
        text.button_text = std::max(text.button_text, text_width(dc, fonts.button.get(), label));
    }
    return layout::lay_out(dpi, text, max_client_height);
}

void register_window_class(HINSTANCE instance, WNDPROC window_proc) {
    // Shared icons at the system's sizes; the window sets its own for another DPI.
    register_program_window_class(instance, TalvorProChecker::class_name, window_proc, IDI_TALVOR);
    if (!register_widget_classes(instance)) {
        throw win32::Failure(win32::describe_last_error("Cannot register the window"));
    }
}

} // namespace

TalvorProChecker::TalvorProChecker(HINSTANCE instance, const appearance::Palette& palette)
    : TalvorProChecker(instance, [palette] { return palette; }) {}

TalvorProChecker::TalvorProChecker(HINSTANCE instance, PaletteSource palette_source)
    : instance_(instance), palette_source_(std::move(palette_source)), palette_(palette_source_()),
      rich_edit_library_(win32::load_system_library(results_box_library)),
      failure_status_(win32::to_wide(diagnostics::failure_status)),
      window_brush_(CreateSolidBrush(colorref(palette_.window))) {
    register_window_class(instance_, window_proc);
    // Laid out for the system's DPI and the primary monitor first, so that the window is created
    // at its final size; only a window that opens on a monitor of another DPI or work area is
    // laid out again.
    const UINT system_dpi = win32::screen_dpi();
    const HMONITOR primary = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    layout::WindowLayout places = lay_out_at(system_dpi, available_height(primary, system_dpi));
    const layout::Size frame = checker_frame(system_dpi);
    CreateWindowExW(window_ex_style, class_name, window_title, window_style, CW_USEDEFAULT,
                    CW_USEDEFAULT, places.client.width + frame.width,
                    places.client.height + frame.height, nullptr, nullptr, instance_, this);
    if (window_ == nullptr) {
        throw win32::Failure(win32::describe_last_error("Cannot create the window"));
    }
    try {
        dpi_ = win32::dpi_for_window(window_);
        const HMONITOR monitor = monitor_of(window_);
        if (dpi_ != system_dpi || monitor != primary) {
            places = lay_out_at(dpi_, available_height(monitor, dpi_));
        }
        darken_title_bar(window_, palette_);
        // At the system's DPI the class's icons, which the title bar and the task switcher
        // show where a window has none of its own, have the sizes asked for. Setting them
        // again costs the first paint milliseconds under Wine, which converts each icon for
        // the X window.
        if (dpi_ != system_dpi) {
            load_window_icons(window_, instance_, IDI_TALVOR, dpi_, icons_);
        }
        // Each widget is created in its place, so nothing moves before the window shows.
        create_widgets(places);
        apply_looks(places);
        resize_client(window_, places.client);
        keep_inside_work_area(window_);
        status_live_.emplace(status_text_);
    } catch (...) {
        DestroyWindow(window_); // the destructor does not run for a half-built object
        throw;
    }
    focus_ = run_btn_;
    built_ = true;
}

TalvorProChecker::~TalvorProChecker() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

std::string TalvorProChecker::get_exact_os() const {
    return diagnostics::get_exact_os();
}

layout::WindowLayout TalvorProChecker::lay_out_at(UINT dpi, int max_client_height) {
    fonts_ = create_fonts(dpi);
    return lay_out_for(dpi, max_client_height, fonts_);
}

void TalvorProChecker::create_widgets(const layout::WindowLayout& places) {
    const auto create = [this](DWORD ex_style, const wchar_t* window_class, const wchar_t* text,
                               DWORD style, HWND parent, int id, const layout::Rect& place) {
        const HWND control =
            CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, place.left,
                            place.top, place.width(), place.height(), parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        if (control == nullptr) {
            throw win32::Failure(win32::describe_last_error("Cannot create a control"));
        }
        return control;
    };
    label_ = create(0, label_class_name, win32::to_wide(header_text).c_str(), 0, window_, label_id,
                    places.label);
    main_frame_ = create(WS_EX_CONTROLPARENT, frame_class_name, L"", WS_CLIPCHILDREN, window_,
                         main_frame_id, places.main_frame);
    status_text_ = create(0, label_class_name, win32::to_wide(ready_text).c_str(), 0, main_frame_,
                          status_text_id, places.status_text);
    // Read-only from the start; only a run changes the text, which can still be copied.
    const layout::Rect& box = places.results;
    results_ =
        create_results_box(main_frame_, results_id, RECT{box.left, box.top, box.right, box.bottom},
                           dpi_, colorref(palette_.results), colorref(palette_.text));
    rec_box_ = create(0, label_class_name, L"", 0, main_frame_, rec_box_id, places.rec_box);
    run_btn_ =
        create(0, button_class_name, run_label, WS_TABSTOP, window_, run_btn_id, places.run_btn);
}

void TalvorProChecker::apply_looks(const layout::WindowLayout& places) {
    // In High Contrast the theme may give the button and the results the window's own colour:
    // edges in the text's colour show where they are.
    const int edge_width = palette_.high_contrast ? layout::scale(1, dpi_) : 0;
    set_label_look(label_,
                   {fonts_.label.get(), fonts_.label_emoji.get(), palette_.text, palette_.window});
    set_label_look(status_text_,
                   {fonts_.status.get(), fonts_.status_emoji.get(), palette_.text, palette_.frame});
    set_label_look(rec_box_, {fonts_.tip.get(), fonts_.tip.get(), palette_.tip, palette_.frame});
    set_button_look(run_btn_,
                    {fonts_.button.get(), palette_.button, palette_.button_hover,
                     palette_.button_disabled, palette_.button_text, palette_.button_text_disabled,
                     palette_.button_hover_text, palette_.window, places.button_radius,
                     layout::scale(focus_ring_width, dpi_), palette_.high_contrast, edge_width});
    const layout::Rect& well = places.results_well;
    set_frame_look(main_frame_,
                   {palette_.frame, palette_.window, places.frame_radius,
                    RECT{well.left, well.top, well.right, well.bottom}, palette_.results,
                    places.results_radius, palette_.text, edge_width});
}

void TalvorProChecker::follow_palette() {
    const appearance::Palette latest = palette_source_();
    if (latest == palette_) {
        return; // most setting changes leave the colours alone
    }
    palette_ = latest;
    window_brush_ = win32::Brush(CreateSolidBrush(colorref(palette_.window)));
    darken_title_bar(window_, palette_);
    RECT client{};
    GetClientRect(window_, &client);
    apply_looks(lay_out_at(dpi_, client.bottom)); // the same places, in the new colours
    set_results_colours(results_, colorref(palette_.results), colorref(palette_.text));
    if (scroll_bars_dark_ && palette_.high_contrast) {
        set_dark_scroll_bars(results_, false);
        scroll_bars_dark_ = false;
    }
    RedrawWindow(window_, nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TalvorProChecker::apply_dpi(UINT dpi) {
    dpi_ = dpi;
    const layout::WindowLayout places = lay_out_at(dpi, available_height(monitor_of(window_), dpi));
    apply_looks(places);
    set_results_dpi(results_, dpi);
    load_window_icons(window_, instance_, IDI_TALVOR, dpi_, icons_);
    resize_client(window_, places.client);
    if (!moving_) { // a window being dragged goes where the user takes it
        keep_inside_work_area(window_);
    }
    move_to(label_, places.label);
    move_to(main_frame_, places.main_frame);
    move_to(status_text_, places.status_text);
    move_to(results_, places.results);
    move_to(rec_box_, places.rec_box);
    move_to(run_btn_, places.run_btn);
    InvalidateRect(window_, nullptr, TRUE);
}

void TalvorProChecker::run_pro_check() {
    const HWND had_focus = GetFocus();
    EnableWindow(run_btn_, FALSE);
    SetWindowTextW(run_btn_, running_label);
    set_results_read_only(results_, false);
    SetWindowTextW(results_, L"");
    if (!scroll_bars_dark_ && !palette_.high_contrast) {
        set_dark_scroll_bars(results_, true); // it has had no scroll bar to darken before
        scroll_bars_dark_ = true;
    }

    const std::string os_info = get_exact_os();
    try {
        const diagnostics::DiagnosticOutcome outcome = diagnostics::run_diagnostic(os_info);
        insert_results_at_start(results_, outcome.report);
        set_text(status_text_, diagnostics::success_status);
        set_text(rec_box_, outcome.tip);
    } catch (const std::exception& failure) {
        show_failure(failure.what());
    } catch (...) {
        show_failure(std::string(unexplained_failure));
    }
    status_live_->announce(); // screen readers read the outcome out

    set_results_read_only(results_, true);
    drop_queued_input();
    SetWindowTextW(run_btn_, rerun_label);
    EnableWindow(run_btn_, TRUE);
    if (had_focus != nullptr && IsChild(window_, had_focus)) {
        SetFocus(had_focus);
    }
}

void TalvorProChecker::show_failure(const std::string& description) {
    try {
        SetWindowTextW(results_, L"");
        insert_results_at_start(results_, std::string(diagnostics::error_prefix) + description);
        set_text(status_text_, diagnostics::failure_status);
    } catch (...) {
        // Out of memory for the text: the status still tells the run failed.
        SetWindowTextW(status_text_, failure_status_.c_str());
    }
}

void TalvorProChecker::restore_focus() {
    // The control that had it, unless a run has disabled it meanwhile.
    SetFocus(focus_ != nullptr && IsWindowEnabled(focus_) ? focus_ : run_btn_);
}

bool TalvorProChecker::handle_dialog_keys(MSG& message) {
    return IsDialogMessageW(window_, &message) != FALSE;
}

layout::Size TalvorProChecker::window_size_at(UINT dpi) {
    const layout::Size client =
        lay_out_for(dpi, available_height(monitor_of(window_), dpi), create_fonts(dpi)).client;
    const layout::Size frame = checker_frame(dpi);
    return {client.width + frame.width, client.height + frame.height};
}

void TalvorProChecker::on_destroy() {
    if (status_live_) {
        status_live_->forget();
    }
}

LRESULT TalvorProChecker::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (const std::optional<LRESULT> handled = handle_top_level(message, wparam, lparam)) {
        return *handled;
    }
    switch (message) {
    case WM_COMMAND:
        // A disabled button never starts a run, whatever sends the command.
        if (LOWORD(wparam) == run_btn_id && HIWORD(wparam) == BN_CLICKED &&
            IsWindowEnabled(run_btn_)) {
            run_pro_check();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}
