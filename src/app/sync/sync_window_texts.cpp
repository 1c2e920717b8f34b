/*
 * Builds the sentences shown before, during and after a measurement, each from its arguments
 * alone, with no state kept between calls. Counts and seconds are worded here, while quoted names,
 * reasons and the verdict come from diagnostics. window_verdict calls result_status on the same
 * measurement and compares the two texts, so a change to the status wording can change whether the
 * verdict is shown.
 */
#include "sync_window_texts.h"

#include <algorithm>

#include "measurement/sync_duration.h"
#include "measurement/sync_verdict.h"
#include "measurement/sync_words.h"

namespace {

std::string speakers_word(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " speaker" : " speakers");
}

} // namespace

std::string plan_line(std::size_t speakers_checked, bool microphone_fit) {
    // The microphone comes first: with an unfit one and no speaker checked, only the microphone's
    // line is shown.
    if (!microphone_fit) {
        return "Choose a microphone that hears the speakers through the air.";
    }
    if (speakers_checked == 0) {
        return "Check at least one speaker to measure.";
    }
    return "Plays short test sounds on " + speakers_word(speakers_checked) + " for about " +
           std::to_string(diagnostics::expected_measurement_seconds(speakers_checked)) +
           " s. Put the microphone where you listen, and turn each speaker to the volume you "
           "listen at.";
}

namespace {

// Starts with a space because it is appended to a finished sentence. Zero or negative seconds read
// as "About 1 s left."
std::string time_left(int seconds) {
    return " About " + std::to_string(std::max(seconds, 1)) + " s left.";
}

} // namespace

std::string playing_status(std::size_t speakers, int seconds_left) {
    return "Playing test sounds on " + speakers_word(speakers) + ". Keep the room quiet." +
           time_left(seconds_left);
}

// The index counts from 0, so index 1 of 4 reads "2 of 4".
std::string identify_status(const std::string& speaker, std::size_t index, std::size_t count) {
    return "The chime plays on " + diagnostics::quoted_name(speaker) + " (" +
           std::to_string(index + 1) + " of " + std::to_string(count) + ").";
}

std::string playing_again_status(const std::vector<std::string>& speakers, int seconds_left) {
    // Without names the sentence is worded differently, so listed_names below is given at least
    // one.
    if (speakers.empty()) {
        return "Playing test sounds again for the speakers that need them. Keep the room quiet." +
               time_left(seconds_left);
    }
    std::vector<std::string> quoted;
    for (const std::string& name : speakers) {
        quoted.push_back(diagnostics::quoted_name(name));
    }
    return "Playing test sounds again on " + diagnostics::listed_names(quoted) +
           ". Keep the room quiet." + time_left(seconds_left);
}

std::string result_status(const diagnostics::SyncMeasurement& measurement) {
    const auto heard = static_cast<std::size_t>(
        std::ranges::count_if(measurement.speakers, &diagnostics::SpeakerMeasurement::heard));
    const std::size_t total = measurement.speakers.size();
    // A measurement with no speakers ends here too, so the total is at least 1 below.
    if (heard == 0) {
        return diagnostics::nothing_measured_reason(measurement);
    }
    if (heard == total) {
        return total == 1 ? "Measured: the speaker was heard."
                          : "Measured: all " + std::to_string(total) + " speakers were heard.";
    }
    return "Measured " + std::to_string(heard) + " of " + speakers_word(total) +
           "; the rows without a figure say why.";
}

std::string window_verdict(const diagnostics::SyncMeasurement& measurement) {
    std::string verdict = diagnostics::sync_verdict(measurement);
    while (!verdict.empty() && verdict.back() == '\n') {
        verdict.pop_back();
    }
    // The match is exact, so the line ends are stripped first: one left on the verdict would make
    // it differ from the same words in the status line.
    return verdict == result_status(measurement) ? std::string() : verdict;
}

std::string microphone_entry(const diagnostics::AudioEndpointName& capture) {
    return capture.refusal.empty() ? capture.name : capture.name + " (cannot measure)";
}

std::string speaker_entry(const diagnostics::AudioEndpointName& output) {
    return output.hands_free ? output.name + " (call output)" : output.name;
}
