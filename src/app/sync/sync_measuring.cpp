#include "speaker_sync_window.h"

#include <algorithm>

#include "measurement/sync_duration.h"
#include "measurement/sync_reasons.h"
#include "measurement/sync_words.h"
#include "microphone_choice.h"
#include "progress_bar.h"
#include "remembered_choices.h"
#include "sync_window_parts.h"
#include "sync_window_texts.h"
#include "widgets.h"
#include "win32/run_time_functions.h"
#include "win32/wide_text.h"

// The speaker sync window while it measures: started, stopped, its progress and phase on the
// status line, and what it comes to.

using namespace sync_window;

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
