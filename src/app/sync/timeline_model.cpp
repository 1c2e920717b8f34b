/*
 * Turns a measurement into the rows and the axis length that the timeline draws, without touching
 * a window. timeline_model makes one row per speaker, keeps the latest time the rows reach, and
 * hands it to timeline_axis_ms once all are in. describe_row puts a finished row into words.
 */
#include "timeline_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "measurement/sync_reasons.h"
#include "measurement/sync_schedule.h"

namespace {

constexpr double min_axis_ms = 20;

std::string milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

} // namespace

double timeline_axis_ms(double latest_ms) {
    const double range_ms = diagnostics::hearing_range_seconds * 1000;
    // Written as a negation so that a NaN also gets the shortest axis and does not reach the
    // logarithm.
    if (!(latest_ms > min_axis_ms)) {
        return min_axis_ms;
    }
    const double decade = std::pow(10.0, std::floor(std::log10(latest_ms)));
    // For 130 ms the decade is 100: 1 x 100 is too short and 2 x 100 fits, so the axis ends at 200
    // ms, or at the hearing range if that is less.
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (latest_ms <= step * decade) {
            return std::min(step * decade, range_ms);
        }
    }
    return range_ms;
}

TimelineModel timeline_model(const diagnostics::SyncMeasurement& measurement) {
    TimelineModel model;
    double latest = 0;
    for (const diagnostics::SpeakerMeasurement& speaker : measurement.speakers) {
        TimelineRow row;
        row.name = speaker.speaker.name;
        row.status = diagnostics::speaker_status(speaker);
        // A speaker whose status is measured but who has no offset takes the other branch, so a
        // row with an offset is a measured one.
        if (row.status == diagnostics::SpeakerStatus::measured && speaker.offset_ms) {
            row.offset_ms = speaker.offset_ms;
            row.spread_ms = speaker.timing.spread_ms;
            latest = std::max(latest, *row.offset_ms + row.spread_ms / 2);
            // A clock 50 ppm fast gains 0.00005 x 600000 = 30 ms in 10 minutes, so an offset of 12
            // ms becomes -18 ms. A negative value cannot shorten the axis, as latest keeps the
            // greater.
            if (speaker.drift_ppm) {
                // A clock that runs fast plays its sound earlier and earlier.
                row.later_ms = *row.offset_ms - *speaker.drift_ppm * 1e-6 * later_minutes * 60000;
                latest = std::max(latest, *row.later_ms);
            }
        } else {
            row.reason = diagnostics::speaker_reason(measurement, speaker).value_or("");
        }
        model.rows.push_back(std::move(row));
    }
    model.axis_ms = timeline_axis_ms(latest);
    return model;
}

std::string describe_row(const TimelineRow& row) {
    if (!row.offset_ms) {
        return row.name + ": " + std::string(diagnostics::status_word(row.status)) +
               (row.reason.empty() ? "" : ", " + row.reason);
    }
    std::string text = row.name + ": heard " + milliseconds(*row.offset_ms) +
                       " after the earliest, rounds within " + milliseconds(row.spread_ms);
    if (row.later_ms) {
        text += "; in " + std::to_string(static_cast<int>(later_minutes)) + " minutes " +
                milliseconds(*row.later_ms);
    }
    return text;
}
