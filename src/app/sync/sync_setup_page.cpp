#include "speaker_sync_window.h"

#include <algorithm>

#include "measurement/sync_duration.h"
#include "measurement/sync_words.h"
#include "microphone_choice.h"
#include "progress_bar.h"
#include "remembered_choices.h"
#include "result_files.h"
#include "sync_window_parts.h"
#include "sync_window_texts.h"
#include "widgets.h"
#include "win32/run_time_functions.h"
#include "win32/wide_text.h"

// The speaker sync window's set-up page: the devices listed, the choices of microphone and
// speakers, the plan line, the chimes that identify each speaker, and leaving out those not heard.

using namespace sync_window;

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
