#pragma once

#include <windows.h>

#include <string>

#include "appearance.h"
#include "gdi_objects.h"
#include "loaded_library.h"

// The program's one window: a header, a rounded frame holding the status line, the results box
// and the tip line, and the button that runs the diagnostic.
class TalvorProChecker {
  public:
    static constexpr const wchar_t* class_name = L"TalvorProChecker";

    // Control IDs, in the order the widgets are created, for automation and screen readers.
    enum ControlId : int {
        label_id = 1001,
        main_frame_id = 1002,
        status_text_id = 1003,
        results_id = 1004,
        rec_box_id = 1005,
        run_btn_id = 1006,
    };

    // Builds the window (hidden) in the current appearance mode and colour theme.
    explicit TalvorProChecker(HINSTANCE instance);
    ~TalvorProChecker();
    TalvorProChecker(const TalvorProChecker&) = delete;
    TalvorProChecker& operator=(const TalvorProChecker&) = delete;

    HWND window() const { return window_; }

    std::string get_exact_os() const;

    // The diagnostic run: the button's command. Holds the thread until the report or the error
    // line is shown.
    void run_pro_check();

  private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK frame_proc(HWND frame, UINT message, WPARAM wparam, LPARAM lparam);

    LRESULT handle_window_message(UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_frame_message(UINT message, WPARAM wparam, LPARAM lparam);

    void apply_window_properties();
    void create_widgets();
    void apply_dpi(UINT dpi);
    void layout();
    void paint_frame();
    void draw_label(const DRAWITEMSTRUCT& item);
    void draw_button(const DRAWITEMSTRUCT& item);
    void set_text(HWND control, const std::string& utf8);
    void insert_at_start(HWND edit, const std::string& utf8);

    HINSTANCE instance_;
    appearance::Palette palette_;
    LoadedLibrary rich_edit_library_;
    HWND window_ = nullptr;
    HWND label_ = nullptr;
    HWND main_frame_ = nullptr;
    HWND status_text_ = nullptr;
    HWND results_ = nullptr;
    HWND rec_box_ = nullptr;
    HWND run_btn_ = nullptr;
    RECT results_box_{}; // in the frame's client coordinates
    UINT dpi_ = 96;

    Brush window_brush_;
    Brush frame_brush_;
    Font label_font_;
    Font label_emoji_font_;
    Font status_font_;
    Font status_emoji_font_;
    Font tip_font_;
    Font button_font_;
};

// Start-up and the message loop; returns the program's exit code when the window is closed.
int run_talvor_checker(HINSTANCE instance, int show_command);
