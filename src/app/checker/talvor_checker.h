#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "appearance.h"
#include "layout.h"
#include "live_region.h"
#include "resource_ids.h"
#include "top_level_window.h"
#include "win32/owners.h"
#include "window_metrics.h"

// The window's fonts at one DPI.
struct WindowFonts {
    win32::Font label;
    win32::Font label_emoji;
    win32::Font status;
    win32::Font status_emoji;
    win32::Font tip;
    win32::Font button;
};

// The program's one window: a header, a rounded frame holding the status line, the results box
// and the tip line, and the button that runs the diagnostic.
class TalvorProChecker : public TopLevelWindow<TalvorProChecker> {
  public:
    static constexpr const wchar_t* class_name = L"TalvorProChecker";

    enum ControlId : int {
        label_id = IDC_LABEL,
        main_frame_id = IDC_MAIN_FRAME,
        status_text_id = IDC_STATUS_TEXT,
        results_id = IDC_RESULTS,
        rec_box_id = IDC_REC_BOX,
        run_btn_id = IDC_RUN_BTN,
    };

    // Where the window's colours come from; asked again when the system's colours or settings
    // change, so that switching High Contrast on or off shows at once.
    using PaletteSource = std::function<appearance::Palette()>;

    // Builds the window, hidden, in the source's colours. Throws std::exception when it cannot.
    TalvorProChecker(HINSTANCE instance, PaletteSource palette_source);
    // The same in fixed colours.
    TalvorProChecker(HINSTANCE instance, const appearance::Palette& palette);
    ~TalvorProChecker();
    TalvorProChecker(const TalvorProChecker&) = delete;
    TalvorProChecker& operator=(const TalvorProChecker&) = delete;

    std::string get_exact_os() const;

    // The diagnostic run: the button's command. Holds the thread until the report or the error
    // line is shown.
    void run_pro_check();

    // Keyboard navigation for a message from the queue (Tab, Shift+Tab, Enter, Space); true when
    // it was handled and must not be dispatched.
    bool handle_dialog_keys(MSG& message);

  private:
    friend class win32::BaseWindow<TalvorProChecker>;
    friend class TopLevelWindow<TalvorProChecker>;
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

    // What the top-level window's shared handling asks of it.
    int default_button_id() const { return run_btn_id; }
    HBRUSH background_brush() const { return window_brush_.get(); }
    layout::Size window_size_at(UINT dpi);
    void on_destroy();

    // Takes the source's colours where they changed, and repaints everything in them.
    void follow_palette();
    // Creates the fonts for the DPI and places the widgets by what they measure, in a client
    // area no taller than `max_client_height` where the layout allows.
    layout::WindowLayout lay_out_at(UINT dpi, int max_client_height);
    void create_widgets(const layout::WindowLayout& places);
    void apply_looks(const layout::WindowLayout& places);
    // Lays the window out again for a new DPI and moves every widget there.
    void apply_dpi(UINT dpi);
    void show_failure(const std::string& description);
    // Gives the focus back to the control that had it, or to the button.
    void restore_focus();

    HINSTANCE instance_;
    PaletteSource palette_source_;
    appearance::Palette palette_;
    win32::Module rich_edit_library_;
    HWND label_ = nullptr;
    HWND main_frame_ = nullptr;
    HWND status_text_ = nullptr;
    HWND results_ = nullptr;
    HWND rec_box_ = nullptr;
    HWND run_btn_ = nullptr;
    UINT dpi_ = 96;
    bool scroll_bars_dark_ = false;
    std::wstring failure_status_; // converted ahead, for a failure with no memory to spare

    std::optional<LiveRegion> status_live_; // the status line, read out when a run ends
    WindowIcons icons_;
    win32::Brush window_brush_;
    WindowFonts fonts_;
};
