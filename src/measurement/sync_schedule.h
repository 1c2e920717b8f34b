#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// When the measurement plays what. Every speaker plays at once, each its own test sounds, in
// rounds: each round a new stream on every speaker (a stream's start lands anywhere within a
// period of its clock under Wine, so the middle of several starts counts), 0.7 s apart and
// overlapping. Each stream plays a second of silence before its first sound, for speakers that
// drop the start of a sound after idle (HDMI receivers, Bluetooth). The first round's stream
// plays several sounds 0.7 s apart, on one clock from first to last: where the microphone
// hears them tells how fast the speaker's clock runs. Portable: it reads only its arguments.

namespace diagnostics {

// Six: with the speakers starting their streams in turn, two or three speakers take each place
// equally often.
inline constexpr int sync_rounds = 6;
inline constexpr double round_interval_seconds = 0.7;
inline constexpr double stream_lead_seconds = 1.0;
inline constexpr int drift_sounds = 5;
inline constexpr double drift_interval_seconds = 0.7;
// A sound is looked for this long after it began to play, and the recording runs as long.
inline constexpr double hearing_range_seconds = 3.0;
// A stream whose clock fell behind played its sounds that much late, and the recording runs on
// for them, up to this much longer: a sound not heard after that may have come later still.
inline constexpr double late_wait_seconds = 1.0;
// Silence played after a stream's last sound, so that a speaker with a long way to go (a
// Bluetooth speaker's buffer) has played it before the stream stops.
inline constexpr double stream_tail_seconds = 0.5;
// Rounds played again, at most, for a speaker whose rounds something disturbed.
inline constexpr int extra_rounds = 3;

// One stream of every speaker: when it starts (seconds from the schedule's start) and where its
// sounds begin in it (seconds from its start).
struct ScheduledStream {
    int round = 0;
    double starts_at = 0;
    std::vector<double> sounds_at;
    double length = 0; // the stream's whole length, tail included
};

// Rounds `first` to `first + count - 1`; its first round carries the drift sounds where
// `with_drift`.
std::vector<ScheduledStream> sync_schedule(int first, int count, bool with_drift);

// When a schedule's drift sounds play (the first begins, the last ends), in seconds from its
// start; none where it has none.
struct DriftSpan {
    double begins = 0;
    double ends = 0;
};
std::optional<DriftSpan> drift_span(const std::vector<ScheduledStream>& schedule);

// How long after the schedule's start the last sound may still be heard, where each sound is
// listened for `listen_seconds` after it began to play.
double schedule_seconds(const std::vector<ScheduledStream>& schedule,
                        double listen_seconds = hearing_range_seconds);

// The code of one speaker's sound in one round: a different one for every sound of every
// speaker in one measurement.
std::uint32_t sound_code(std::size_t speaker, int round, std::size_t sound);

} // namespace diagnostics
