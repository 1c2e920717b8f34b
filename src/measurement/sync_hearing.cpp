#include "measurement/sync_hearing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "measurement/sync_record.h"
#include "measurement/sync_schedule.h"

namespace diagnostics {

namespace {

// A sound may be heard a little before the clock says it played: Wine's stream clock places a
// start within a period, and a real device's latency may be reported a little long.
constexpr double early_seconds = 0.03;
// Once one sound of a speaker was heard, its others are looked for this close to its delay
// first: a stream's start moves its sounds by a few ms, not more. A small stretch of the
// recording takes a fraction of the work of the whole range.
constexpr double near_seconds = 0.25;
// The drift sounds that must be heard whole for a drift figure: of five, 0.7 s apart, any three
// span 1.4 s at least.
constexpr std::size_t min_drift_sounds = 3;

// The stretch of the recording between two times on the time stamps' clock, cut to what was
// recorded. None before the recording has times.
std::optional<SampleSpan> stretch_between(const CaptureTimeline& timeline, double from, double to) {
    const std::optional<double> first = timeline.index_at(from);
    const std::optional<double> last = timeline.index_at(to);
    if (!first || !last) {
        return std::nullopt;
    }
    const auto size = static_cast<double>(timeline.samples().size());
    return SampleSpan{static_cast<std::size_t>(std::clamp(*first, 0.0, size)),
                      static_cast<std::size_t>(std::clamp(*last, 0.0, size))};
}

// When a sound of the stream began to play by its clock, and until when it can be heard: its
// hearing range after that, as late as it played. The stream must have an origin.
double played_at(const PlayedStream& stream, std::size_t sound) {
    return *stream.origin +
           static_cast<double>(stream.sound_frames[sound]) / static_cast<double>(stream.rate);
}
double heard_until(const PlayedStream& stream, std::size_t sound,
                   double listen_seconds = hearing_range_seconds) {
    return played_at(stream, sound) + stream.lateness + listen_seconds + test_signal_seconds;
}

struct SoundHeard {
    std::optional<double> delay_ms;
    double confidence = 0;
    double correlation = 0; // with the code at the clock it was looked for with
    bool disturbed = false;
    bool samples_lost = false;          // samples are missing from it: where it lies is unsure
    std::optional<double> heard_sample; // where in the recording, between samples
};

// Where a sound is looked for: over its whole hearing range, or only near `near_ms` after it
// played where that is given. None where the recording has nothing of the range.
struct Listening {
    SampleSpan window;
    SampleSpan whole_range;
    double began = 0;
    double range_end = 0;
};
std::optional<Listening> listening_for(const PlayedStream& stream, std::size_t sound,
                                       const CaptureTimeline& timeline,
                                       std::optional<double> near_ms, double near_reach) {
    if (!stream.origin) {
        return std::nullopt;
    }
    Listening listening;
    listening.began = played_at(stream, sound);
    listening.range_end = heard_until(stream, sound);
    const std::optional<SampleSpan> whole_range =
        stretch_between(timeline, listening.began - early_seconds, listening.range_end);
    if (!whole_range || whole_range->end <= whole_range->begin) {
        return std::nullopt;
    }
    listening.whole_range = *whole_range;
    listening.window = *whole_range;
    if (near_ms) {
        const double near_at = listening.began + *near_ms / 1000;
        if (const std::optional<SampleSpan> close = stretch_between(
                timeline, near_at - near_reach, near_at + near_reach + test_signal_seconds)) {
            listening.window = {std::clamp(close->begin, whole_range->begin, whole_range->end),
                                std::clamp(close->end, whole_range->begin, whole_range->end)};
        }
    }
    return listening;
}

// What sounds are looked for in: the whole recording, at the microphone's rate, and the top of
// the test sound's band at that rate.
struct Recorded {
    const CaptureTimeline& timeline;
    unsigned microphone_rate = 0;
    double top_hz = 0;
};

// How one sound is looked for: as a speaker whose clock runs `clock_ppm` fast plays it, over
// its whole hearing range, or only within `near_reach` of `near_ms` after it played where that
// is given (and then over the whole range where it is not there, unless `near_only`).
struct SoundSearch {
    double clock_ppm = 0;
    std::optional<double> near_ms{};
    bool near_only = false;
    double near_reach = near_seconds;
};

SoundHeard hear_sound(const PlayedStream& stream, std::size_t sound, const Recorded& recorded,
                      const SoundSearch& search) {
    const CaptureTimeline& timeline = recorded.timeline;
    const unsigned microphone_rate = recorded.microphone_rate;
    SoundHeard heard;
    const std::optional<Listening> listening =
        listening_for(stream, sound, timeline, search.near_ms, search.near_reach);
    if (!listening) {
        heard.disturbed = true;
        return heard;
    }
    const SampleSpan& window = listening->window;
    const std::vector<float>& samples = timeline.samples();
    const std::span<const float> stretch(samples.data() + window.begin, window.end - window.begin);
    const std::vector<float> code =
        test_signal(microphone_rate, sound_code(stream.speaker, stream.round, sound),
                    recorded.top_hz, search.clock_ppm);
    const Arrival arrival = find_arrival(stretch, code, microphone_rate);
    heard.confidence = arrival.confidence;
    heard.correlation = arrival.correlation;
    if (!arrival.heard) {
        if (search.near_ms && !search.near_only) {
            return hear_sound(stream, sound, recorded, {.clock_ppm = search.clock_ppm});
        }
        // Not heard: unless its stream ran dry (for how long is unsure, so its sound may have
        // come after the range), or the recording lost samples where it could have been, or
        // ended before it. Packets handed over late lost nothing: they are placed by position.
        heard.disturbed = stream.ran_dry || !timeline.reaches(listening->range_end) ||
                          timeline.lost_within(listening->whole_range);
        return heard;
    }
    // Heard: its time is wrong where its stream was held up (it played late) or the recording
    // lost part of the sound itself. A loss elsewhere moves nothing: samples are placed by the
    // device's position.
    const std::size_t begin = window.begin + arrival.lag;
    const std::size_t margin = microphone_rate / 200; // 5 ms
    const SampleSpan sound_span{begin > margin ? begin - margin : 0, begin + code.size()};
    heard.samples_lost = timeline.lost_in(sound_span);
    // When it was heard is unsure where the recording around it was disturbed at all.
    heard.disturbed = held_up(stream) || timeline.disturbed_within(sound_span);
    const double at = static_cast<double>(window.begin) + arrival.position;
    if (const std::optional<double> heard_at = timeline.time_of(at)) {
        heard.delay_ms = (*heard_at - listening->began) * 1000.0;
        heard.heard_sample = at;
    }
    return heard;
}

// A code heard from a clock `d` ppm off the one it was made for keeps about sinc(f T d) of
// each tone's correlation: over 300 Hz to 8 kHz, some 0.7 at 500 ppm and 0.45 at 1,000. So a
// sound not heard at its speaker's own pace is looked for at clocks 1,000 ppm apart, and the
// pace is then found closely by steps down to finest_clock_step_ppm, in the near stretch alone.
constexpr double coarse_clock_step_ppm = 1000;
constexpr double clock_step_ppm = 500;
constexpr double finest_clock_step_ppm = 125;

// A sound not heard at the speaker's own pace, looked for over its whole range at the paces of
// clocks up to max_clock_ppm off; the one it matches best, where any hears it.
std::optional<std::pair<SoundHeard, double>>
hear_at_any_clock(const PlayedStream& stream, std::size_t sound, const Recorded& recorded) {
    std::optional<std::pair<SoundHeard, double>> best;
    for (double ppm = -max_clock_ppm; ppm <= max_clock_ppm; ppm += coarse_clock_step_ppm) {
        if (ppm == 0) {
            continue;
        }
        SoundHeard heard = hear_sound(stream, sound, recorded, {.clock_ppm = ppm});
        if (heard.delay_ms && (!best || heard.correlation > best->first.correlation)) {
            best = std::pair(std::move(heard), ppm);
        }
    }
    return best;
}

// The pace of the speaker's clock that its sound, heard at `ppm`, matches best: steps of
// clock_step_ppm for as long as they match better, then ever finer steps.
double closest_clock(const PlayedStream& stream, std::size_t sound, const Recorded& recorded,
                     double ppm, double delay_ms) {
    // The sound is where it was heard: a stretch just around it tells how well each pace fits.
    constexpr double reach_seconds = 0.02;
    const auto correlation_at = [&](double candidate) {
        return hear_sound(stream, sound, recorded,
                          {.clock_ppm = candidate,
                           .near_ms = delay_ms,
                           .near_only = true,
                           .near_reach = reach_seconds})
            .correlation;
    };
    double best = ppm;
    double best_correlation = correlation_at(ppm);
    // Tries a pace `step` either way of the best; true where one matched better.
    const auto try_either_way = [&](double step) {
        const double centre = best;
        bool better = false;
        for (const double candidate : {centre - step, centre + step}) {
            if (std::abs(candidate) > max_clock_ppm) {
                continue;
            }
            if (const double correlation = correlation_at(candidate);
                correlation > best_correlation) {
                best = candidate;
                best_correlation = correlation;
                better = true;
            }
        }
        return better;
    };
    while (try_either_way(clock_step_ppm)) {
    }
    for (double step = clock_step_ppm / 2; step >= finest_clock_step_ppm; step /= 2) {
        try_either_way(step);
    }
    return best;
}

// Sounds in which a speaker not yet heard is looked for at other clocks (a stream's first, as a
// stream whose first sound is not heard is listened to no further): a speaker not heard at any
// clock in two is most likely not heard at all, and each search costs four of the whole range.
constexpr int streams_searched_at_other_clocks = 2;

} // namespace

bool held_up(const PlayedStream& stream) {
    return stream.ran_dry || stream.lateness > held_up_seconds;
}

std::optional<double> heard_by(const PlayedStream& stream, double listen_seconds) {
    if (!stream.origin || stream.sound_frames.empty() || stream.rate == 0) {
        return std::nullopt;
    }
    return heard_until(stream, stream.sound_frames.size() - 1, listen_seconds);
}

SpeakerHearing hear_speaker(std::span<const PlayedStream> streams, const CaptureTimeline& timeline,
                            unsigned microphone_rate, double top_hz,
                            const std::atomic<bool>* stop) {
    SpeakerHearing hearing;
    const Recorded recorded{timeline, microphone_rate, top_hz};
    std::optional<double> first_heard_ms; // the delay of the first sound heard
    // How fast its clock runs, as its sounds are heard: found with its first sound heard, and
    // every later sound looked for at that pace.
    std::optional<double> clock_ppm;
    int searched_at_other_clocks = 0;
    for (const PlayedStream& stream : streams) {
        if (stream.sound_frames.empty()) {
            continue;
        }
        std::vector<SoundHeard> sounds;
        for (std::size_t sound = 0; sound < stream.sound_frames.size(); ++sound) {
            if (stop != nullptr && *stop) {
                return hearing; // the round is left out: what was heard is of no use then
            }
            SoundHeard heard =
                hear_sound(stream, sound, recorded,
                           {.clock_ppm = clock_ppm.value_or(0), .near_ms = first_heard_ms});
            if (!clock_ppm) {
                double ppm = 0;
                if (!heard.delay_ms &&
                    searched_at_other_clocks++ < streams_searched_at_other_clocks) {
                    if (auto found = hear_at_any_clock(stream, sound, recorded)) {
                        heard = std::move(found->first);
                        ppm = found->second;
                    }
                }
                if (heard.delay_ms && !heard.disturbed) {
                    clock_ppm = closest_clock(stream, sound, recorded, ppm, *heard.delay_ms);
                    heard = hear_sound(stream, sound, recorded,
                                       {.clock_ppm = *clock_ppm, .near_ms = heard.delay_ms});
                }
            }
            sounds.push_back(std::move(heard));
            if (!sounds.front().delay_ms) {
                break; // its first sound not heard: the speaker most likely is not
            }
            if (!first_heard_ms && !sounds.back().disturbed) {
                first_heard_ms = sounds.back().delay_ms;
            }
        }
        RoundHeard round{sounds[0].delay_ms, sounds[0].confidence, sounds[0].disturbed};
        if (stream.sound_frames.size() > 1) {
            // The drift sounds, on one clock. Where they lie counts, not when the stream's clock
            // said they played: a stream held up before them moves them all alike, and one held
            // up between them moves the later ones, which clock_drift tells as a jump. Where they
            // lie is the device's position, which packets handed over late in a burst do not
            // move. A sound from which samples are missing is left out, so that one gap in the
            // recording, which may fall on a drift sound of every speaker at once, leaves the
            // others to tell the clock; samples that a gap closed up took between two sounds
            // move the later ones, which clock_drift tells as a jump too, and where they were
            // taken before the sounds, the sounds keep their places among themselves. Three at
            // least, over two intervals or more.
            std::vector<HeardSound> placed;
            for (std::size_t i = 0; i < sounds.size(); ++i) {
                if (!sounds[i].samples_lost && sounds[i].heard_sample) {
                    placed.push_back(
                        {static_cast<double>(stream.sound_frames[i]), *sounds[i].heard_sample});
                }
            }
            if (placed.size() >= min_drift_sounds) {
                const ClockDrift drift = clock_drift(placed, stream.rate, microphone_rate);
                if (!hearing.drift.ppm) {
                    hearing.drift = drift;
                }
                // A sound moved within the stream: the first one may have moved too.
                round.disturbed = round.disturbed || drift.jumped;
            }
        }
        hearing.rounds.push_back(round);
    }
    return hearing;
}

std::size_t undisturbed_rounds(const SpeakerHearing& hearing) {
    return static_cast<std::size_t>(std::ranges::count_if(
        hearing.rounds, [](const RoundHeard& round) { return !round.disturbed; }));
}

bool drift_lost(const SpeakerHearing& hearing) {
    return !hearing.drift.ppm && std::ranges::any_of(hearing.rounds, [](const RoundHeard& round) {
        return round.delay_ms.has_value();
    });
}

double listen_again_seconds(std::span<const SpeakerHearing* const> hearings) {
    // A stream's start moves a sound a few ms: far less than this. How late a stream played is
    // added to its own range (heard_by).
    constexpr double margin_seconds = 0.3;
    double latest = 0;
    for (const SpeakerHearing* hearing : hearings) {
        bool heard = false;
        for (const RoundHeard& round : hearing->rounds) {
            if (round.delay_ms) {
                heard = true;
                latest = std::max(latest, *round.delay_ms / 1000);
            }
        }
        if (!heard) {
            return hearing_range_seconds;
        }
    }
    return std::min(hearing_range_seconds, latest + margin_seconds);
}

void conclude(SpeakerMeasurement& speaker, const SpeakerHearing& hearing) {
    std::vector<std::optional<double>> delays;
    std::vector<double> confidences;
    for (const RoundHeard& round : hearing.rounds) {
        if (!round.disturbed) {
            delays.push_back(round.delay_ms);
            confidences.push_back(round.confidence);
        }
    }
    speaker.timing = combine_repetitions(delays, confidences);
    speaker.clock_ppm = hearing.drift.ppm;
    using Unknown = SpeakerMeasurement::ClockUnknown;
    speaker.clock_unknown = hearing.drift.implausible ? Unknown::implausible
                            : hearing.drift.jumped    ? Unknown::held_up
                                                      : Unknown::sounds_disturbed;
    speaker.disturbed = delays.size() < rounds_needed || speaker.timing.inconsistent;
}

} // namespace diagnostics
