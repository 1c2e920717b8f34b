#pragma once

#include <optional>
#include <string>
#include <vector>

#include "measurement/sync_record.h"

// What the timeline shows of a measurement, as pure figures: one row per speaker, where it is
// heard against the earliest, how far its rounds lay apart, where its clock takes it 10 minutes
// on, or why it has no marker; and the axis, scaled to the latest speaker.

struct TimelineRow {
    std::string name;
    diagnostics::SpeakerStatus status = diagnostics::SpeakerStatus::measured;
    std::optional<double> offset_ms; // where it is heard against the earliest
    double spread_ms = 0;            // its rounds' spread, drawn about the offset
    std::optional<double> later_ms;  // where its drift takes it in `later_minutes`
    std::string reason;              // why there is no marker
};

struct TimelineModel {
    std::vector<TimelineRow> rows;
    double axis_ms = 0; // the axis runs from 0 to this
    // Speakers within this much of each other are heard as one.
    double band_ms = diagnostics::audible_apart_ms;
};

// How far ahead the hollow marker looks.
inline constexpr double later_minutes = 10;

// The axis's end: the latest offset (the drifted ones included, the spread's end included),
// rounded up to 1, 2 or 5 times a power of ten, at least 20 ms (so that the 10 ms band shows)
// and at most hearing_range_seconds.
double timeline_axis_ms(double latest_ms);

TimelineModel timeline_model(const diagnostics::SyncMeasurement& measurement);

// The accessible description of a row, as a screen reader reads it.
std::string describe_row(const TimelineRow& row);
