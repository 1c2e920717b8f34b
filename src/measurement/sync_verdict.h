#pragma once

#include <string>

#include "measurement/sync_record.h"

namespace diagnostics {

// What a measurement comes to for the person at the PC, in one to three short lines, each
// ending in a line end: the delays to set, or that none is needed; where a delay set once holds
// less than ten minutes, that delays alone cannot keep the speakers together, which speaker
// drifts and how long the others hold without it; the speakers without a figure, with the one
// next step. Where nobody was measured, why. The table, the JSON and the window say it alike.
std::string sync_verdict(const SyncMeasurement& measurement);

// Why no speaker has a figure, in one sentence without a line end: the microphone or the room
// (sync_hint), a microphone that stopped recording, sounds held up (by another speaker that
// failed, or the PC's load), or each row's own error. Where a speaker was measured, empty.
std::string nothing_measured_reason(const SyncMeasurement& measurement);

// A delay set once that holds less than this does not serve: the speakers must be measured and
// set again while one listens.
inline constexpr double delays_hold_at_least_s = 600;

} // namespace diagnostics
