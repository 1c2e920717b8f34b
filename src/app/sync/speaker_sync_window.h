#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "appearance.h"
#include "live_region.h"
#include "measurement/endpoint_watch.h"
#include "measurement/sync_record.h"
#include "device_lister.h"
#include "measurement_progress.h"
#include "identify_worker.h"
#include "measurement_worker.h"
#include "sync_layout.h"
#include "sync_resource_ids.h"
#include "top_level_window.h"
#include "win32/owners.h"
#include "window_metrics.h"

// The window's fonts at one DPI.
struct SyncFonts {
    win32::Font header;
    win32::Font header_emoji;
    win32::Font status;
    win32::Font caption;
    win32::Font control;
    win32::Font note;
    win32::Font table;
    win32::Font button;
    win32::Font small_button;
};

// The speaker measurement's window. Set-up: the microphone, the speakers to measure and what
// will happen. Measuring: a progress bar and the phase, on a thread of its own, with a Stop
// button (and Esc). The result: the timeline, the table as the console prints it, Copy and
// Save… (the console's JSON).
class TalvorSpeakerSync : public TopLevelWindow<TalvorSpeakerSync> {
  public:
    static constexpr const wchar_t* class_name = L"TalvorSpeakerSync";

    enum ControlId : int {
        header_id = IDC_SYNC_HEADER,
        status_id = IDC_SYNC_STATUS,
        progress_id = IDC_SYNC_PROGRESS,
        microphone_caption_id = IDC_SYNC_MIC_CAPTION,
        microphone_list_id = IDC_SYNC_MIC_LIST,
        microphone_note_id = IDC_SYNC_MIC_NOTE,
        speakers_caption_id = IDC_SYNC_SPEAKERS_CAPTION,
        plan_id = IDC_SYNC_PLAN,
        timeline_id = IDC_SYNC_TIMELINE,
        table_id = IDC_SYNC_TABLE,
        copy_id = IDC_SYNC_COPY,
        save_id = IDC_SYNC_SAVE,
        setup_id = IDC_SYNC_SETUP,
        measure_id = IDC_SYNC_MEASURE,
        verdict_id = IDC_SYNC_VERDICT,
        identify_id = IDC_SYNC_IDENTIFY,
        leave_out_id = IDC_SYNC_LEAVE_OUT,
        save_last_id = IDC_SYNC_SAVE_LAST,
        speaker_first_id = IDC_SYNC_SPEAKER_FIRST,
    };

    using PaletteSource = std::function<appearance::Palette()>;

    // Builds the window, hidden, with the devices listed. Throws std::exception when it cannot.
    TalvorSpeakerSync(HINSTANCE instance, PaletteSource palette_source);
    ~TalvorSpeakerSync();
    TalvorSpeakerSync(const TalvorSpeakerSync&) = delete;
    TalvorSpeakerSync& operator=(const TalvorSpeakerSync&) = delete;

    // Keyboard navigation for a message from the queue; true when it was handled.
    bool handle_dialog_keys(MSG& message);

  private:
    friend class win32::BaseWindow<TalvorSpeakerSync>;
    friend class TopLevelWindow<TalvorSpeakerSync>;
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

    // What the top-level window's shared handling asks of it.
    int default_button_id() const { return measure_id; }
    HBRUSH background_brush() const { return window_brush_.get(); }
    layout::Size window_size_at(UINT dpi);
    void apply_dpi(UINT dpi);
    void on_destroy();

    enum class Page { setup, result };

    HWND create_control(const wchar_t* window_class, const wchar_t* text, DWORD style, int id);
    void create_widgets();
    void create_result_widgets();
    // Shows the devices listed, keeping the user's choices where the devices remain.
    void apply_listing(ListedDevices listing);
    void create_speaker_boxes();
    // Lays the window out at its DPI for its speakers and moves everything there.
    void apply_layout();
    void apply_looks();
    // Where the control of this ID goes in the layout.
    layout::Rect place_of(int id) const;
    void follow_palette();
    void show_page(Page page);
    // The plan line and whether the button may measure, from the choices.
    void update_plan();
    void set_status(const std::string& text, bool announce);
    std::optional<diagnostics::AudioEndpointName> chosen_microphone() const;
    std::vector<diagnostics::AudioEndpointName> chosen_speakers() const;
    void enable_choices(bool enabled);

    // The identifying chime on each checked speaker in turn, and its end.
    // The checked outputs that the last result did not hear, as indices into the outputs; and
    // unchecking them.
    std::vector<std::size_t> outputs_to_leave_out() const;
    void leave_out_not_heard();
    void start_identifying();
    void on_identify_playing(std::size_t speaker);
    void on_identified();
    void start_measuring();
    void stop_measuring();
    void on_announced();
    void on_progress();
    void on_finished();
    void offer_privacy_settings();
    void show_result(const diagnostics::SyncMeasurement& measurement);
    void copy_table();
    // The result as --json writes it, the machine's report included where it was read.
    std::string result_json() const;
    // Keeps the result for the user, as Save… writes it (kept_result_path).
    void keep_result() const;
    void save_json();
    // Saves the result kept from the last measurement, of this run or an earlier one.
    void save_last_result();
    // The Save dialog for `json`, proposing a name with the time it was measured.
    void save_as(const std::string& json, const SYSTEMTIME& measured);
    void restore_focus();

    HINSTANCE instance_;
    PaletteSource palette_source_;
    appearance::Palette palette_;
    UINT dpi_ = 96;
    Page page_ = Page::setup;

    HWND header_ = nullptr;
    HWND status_ = nullptr;
    HWND progress_ = nullptr;
    HWND microphone_caption_ = nullptr;
    HWND microphone_list_ = nullptr;
    HWND microphone_note_ = nullptr;
    HWND speakers_caption_ = nullptr;
    std::vector<HWND> speaker_boxes_;
    HWND plan_ = nullptr;
    HWND identify_button_ = nullptr;
    HWND leave_out_button_ = nullptr; // unchecks the outputs the last result did not hear
    // Saves the kept result; in Leave out's place where that is not offered.
    HWND save_last_button_ = nullptr;
    HWND verdict_ = nullptr;
    HWND timeline_ = nullptr;
    HWND table_ = nullptr;
    HWND copy_button_ = nullptr;
    HWND save_button_ = nullptr;
    HWND setup_button_ = nullptr;
    HWND measure_button_ = nullptr;

    diagnostics::SyncEndpoints endpoints_;
    std::string listing_failure_;       // why the devices could not be listed the last time
    bool device_problem_shown_ = false; // the status line says the devices are missing
    bool listed_once_ = false;          // the status line no longer says they are looked for
    std::vector<std::size_t> microphone_entries_; // the drop-down's items: indices of captures
    std::set<std::string> unchecked_;             // outputs the user unchecked, by ID
    std::set<std::string> listed_outputs_;        // every output listed so far, by ID
    std::set<std::string> not_heard_;             // outputs the last result did not hear, by ID
    std::string remembered_microphone_;           // the last measurement's, by ID
    bool remembered_read_ = false;                // the choices above hold what was kept
    bool devices_changed_ = false;                // while measuring: list them once it ends
    std::unique_ptr<MeasurementWorker> worker_;
    std::unique_ptr<IdentifyWorker> identify_;
    bool identifying_ = false;
    std::vector<diagnostics::AudioEndpointName> identified_; // the speakers the chimes play on
    bool measuring_ = false;
    bool analysing_ = false;
    std::vector<std::string> playing_again_; // the speakers the status line says play again
    int seconds_left_ = 0;                   // the time left that the status line says
    MeasurementProgress progress_shown_;     // where the bar is, which only moves forward
    SYSTEMTIME result_time_{};               // when the result shown came, in local time
    std::size_t measured_speakers_ = 0;
    std::optional<MeasurementResult> result_;
    std::wstring table_text_;
    std::wstring verdict_text_; // above the timeline; empty where the status line says it

    std::unique_ptr<DeviceLister> lister_;
    std::optional<diagnostics::EndpointWatch> watch_;
    bool watch_tried_ = false;
    std::optional<LiveRegion> status_live_;
    WindowIcons icons_;
    win32::Brush window_brush_;
    win32::Brush field_brush_;
    SyncFonts fonts_;
    UINT fonts_dpi_ = 0; // the DPI the fonts were made for
    layout::SyncLayout places_;
};
