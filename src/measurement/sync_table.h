#pragma once

#include <cstddef>
#include <string>

#include "measurement/sync_record.h"

// The result as text for a terminal: the table, the lines under it, and what is said before the
// first sound.

namespace diagnostics {

// The result as text for a terminal: one row per speaker (heard, offset from the earliest,
// spread of the rounds, confidence, delay to add, clock drift, or why it could not be
// measured), the sync_verdict (where nobody was heard, the sync_hint), then how far the earliest
// and the latest speaker lie apart, which speakers those figures leave out and why, which were
// played again on their own, and the drift_summary.
std::string sync_table(const SyncMeasurement& measurement);

// The line that names the speakers played again on their own (measured_alone) and how that
// went; empty where none was.
std::string measured_alone_line(const SyncMeasurement& measurement);

// What the speakers' clocks mean for keeping them together: which speaker drifts most, how long
// until the speakers are 10 ms apart once aligned, what to do about it, and whose drift is not
// known. Empty where fewer than two speakers were measured.
std::string drift_summary(const SyncMeasurement& measurement);

// How long a measurement takes, as the help and the announcement state it: the schedule, the
// analysis and opening the streams, 8-10 s for 1 to 12 speakers where nothing is played again
// (bench/sync.sh measures it).
inline constexpr int stated_measurement_seconds = 10;

// What is said before the first sound.
std::string sync_announcement(std::size_t speakers, const std::string& microphone);

// Names in the table and in error lines take at most this many columns.
inline constexpr std::size_t sync_name_columns = 40;

} // namespace diagnostics
