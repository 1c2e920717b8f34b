/*
 * Lays out in seconds which streams start when and where their sounds fall, then derives from that
 * plan its drift span, its end and each sound's code.
 */
#include "measurement/sync_schedule.h"

#include <algorithm>

#include "measurement/sync_analysis.h"

namespace diagnostics {

std::vector<ScheduledStream> sync_schedule(int first, int count, bool with_drift) {
    std::vector<ScheduledStream> schedule;
    for (int round = first; round < first + count; ++round) {
        ScheduledStream stream;
        stream.round = round;
        // Counted from this schedule's own start, while round numbers run on: rounds 6 to 8 start
        // at 0, 0.7 and 1.4 s.
        stream.starts_at = (round - first) * round_interval_seconds;
        const int sounds = with_drift && round == first ? drift_sounds : 1;
        for (int sound = 0; sound < sounds; ++sound) {
            stream.sounds_at.push_back(stream_lead_seconds + sound * drift_interval_seconds);
        }
        stream.length = stream.sounds_at.back() + test_signal_seconds + stream_tail_seconds;
        schedule.push_back(std::move(stream));
    }
    return schedule;
}

std::optional<DriftSpan> drift_span(const std::vector<ScheduledStream>& schedule) {
    for (const ScheduledStream& stream : schedule) {
        // Only a stream with drift sounds has more than one.
        if (stream.sounds_at.size() > 1) {
            return DriftSpan{stream.starts_at + stream.sounds_at.front(),
                             stream.starts_at + stream.sounds_at.back() + test_signal_seconds};
        }
    }
    return std::nullopt;
}

double schedule_seconds(const std::vector<ScheduledStream>& schedule, double listen_seconds) {
    double end = 0;
    for (const ScheduledStream& stream : schedule) {
        // The last round need not end last: with three rounds and drift, the first's last sound
        // begins at 3.8 s, the third's at 2.4 s. Every stream needs at least one sound.
        end = std::max(end, stream.starts_at + stream.sounds_at.back() + test_signal_seconds +
                                listen_seconds);
    }
    return end;
}

// Speaker 2, round 3, sound 1 gives (2 * 64 + 3) * 64 + 1 = 8385.
std::uint32_t sound_code(std::size_t speaker, int round, std::size_t sound) {
    // Up to 64 sounds a round and 64 rounds: far more than are played.
    return static_cast<std::uint32_t>((speaker * 64 + static_cast<std::size_t>(round)) * 64 +
                                      sound);
}

} // namespace diagnostics
