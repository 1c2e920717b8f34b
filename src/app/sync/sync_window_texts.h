#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "measurement/sync_record.h"

// What the speaker sync window says, where it depends on the measurement: portable, so that it
// is tested without a window.

inline constexpr const char* sync_ready_status = "Ready to measure";

// While the machine's report for Save… is read, after the figures are made, and where Stop
// skipped it.
inline constexpr const char* reporting_status =
    "Reading the machine's report for Save\u2026 (Esc skips it)";
inline constexpr const char* report_skipped_note =
    "The machine's report was skipped, so Save\u2026 writes the figures without it.";

// The line under the speakers: what pressing the button will do, or why it cannot yet.
std::string plan_line(std::size_t speakers_checked, bool microphone_fit);

// The status line once the measurement has played, at the phase it is in, with the seconds
// left (diagnostics::seconds_left; said as at least 1).
std::string playing_status(std::size_t speakers, int seconds_left);
// While rounds are played again for the speakers named (drowned out by the others, or
// disturbed).
std::string playing_again_status(const std::vector<std::string>& speakers, int seconds_left);

// While the identifying chime plays on a speaker: which one, and how far the round has come.
std::string identify_status(const std::string& speaker, std::size_t index, std::size_t count);

// The status line after a measurement: how many speakers have figures, or why none has.
std::string result_status(const diagnostics::SyncMeasurement& measurement);

// The verdict above the timeline: the console's, without its last line end; empty where the
// status line says it already (nobody was measured, and the one reason is the verdict).
std::string window_verdict(const diagnostics::SyncMeasurement& measurement);

// How a capture device is listed in the drop-down: its name, marked where it cannot measure.
std::string microphone_entry(const diagnostics::AudioEndpointName& capture);
// How an output is listed beside its check box: its name, marked where it is a call output.
std::string speaker_entry(const diagnostics::AudioEndpointName& output);
