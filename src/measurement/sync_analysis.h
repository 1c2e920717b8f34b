#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The analysis behind measuring when each speaker is heard: the test signal, finding it in a
// recording by cross-correlation, and turning the rounds of every speaker into offsets and
// the delays that bring them together. Portable: it reads only its arguments.

namespace diagnostics {

// The test signal: a fifth of a second of noise from 300 Hz to 8 kHz (or the top that the
// microphone can carry), its own for every `code`, so that speakers playing at once, and each
// one's rounds, are told apart (the correlation of two codes is a few hundredths of a code's
// with itself). Shaped by raised-cosine fades, at a modest level (peak under 0.1, -20 dBFS). A code
// is a sum of tones on a 5 Hz grid with phases drawn from the code, defined in time rather than per
// sample, so the one played at the speaker's rate is the one looked for at the microphone's.
//
// `clock_ppm` gives the sound as it is heard from a speaker whose clock runs that much fast
// against the microphone's: each tone higher and the whole shorter by that share (the sound read
// at that pace between the samples of a finer one). A cheap sound card 1,000 ppm off stretches
// the sound by 0.2 ms, more than a period of its top tones, and the code at its own length no
// longer fits it.
inline constexpr double test_signal_seconds = 0.2;
inline constexpr float test_signal_peak = 0.1f;
std::vector<float> test_signal(unsigned sample_rate, std::uint32_t code, double top_hz = 8000,
                               double clock_ppm = 0);

// How high the test signal may go for a microphone that records at this rate: 8 kHz, or less
// where the microphone cannot carry it (below 45 % of its rate, short of the Nyquist frequency).
double test_signal_top_hz(unsigned microphone_rate);

// Where a signal begins in a recording.
struct Arrival {
    bool heard = false;
    std::size_t lag = 0;    // samples from the recording's start to the signal's start
    double position = 0;    // the same between samples: the peak's top, by a parabola
    double correlation = 0; // normalised correlation there, 0 to 1
    // 0 to 1: 1 - the strongest peak before the arrival / the arrival's, so noise or another
    // sound before it lowers it; lowered too where the direct sound is under half as strong as
    // its strongest echo. Echoes after it do not lower it.
    double confidence = 0;
};

// The direct sound is the first peak at least this share of the strongest one: an echo may be
// louder than it, but comes later.
inline constexpr double direct_fraction = 0.25;

// A normalised correlation at least this high counts as heard; so does a peak at least this many
// times the RMS of the correlation around it (pure noise peaks at about 5).
inline constexpr double heard_correlation = 0.3;
inline constexpr double heard_above_noise = 12;

// The cross-correlation of the signal with every stretch of the recording, lag 0 to
// recording.size() - signal.size(): by FFT, and directly (the benchmark's baseline).
std::vector<double> correlate(std::span<const float> recording, std::span<const float> signal);
std::vector<double> correlate_directly(std::span<const float> recording,
                                       std::span<const float> signal);

// Finds the signal in the recording: the first peak of the correlation that reaches
// direct_fraction of the strongest, heard where its normalised correlation reaches
// heard_correlation or it stands heard_above_noise times out of the correlation's noise. Peaks
// within a millisecond of each other (at sample_rate) belong to the same arrival.
Arrival find_arrival(std::span<const float> recording, std::span<const float> signal,
                     unsigned sample_rate);

// The middle value, or the mean of the two middle ones; the values must not be empty.
double median(std::vector<double> values);
// The mean less the smallest and the largest value; the median of fewer than five.
double trimmed_mean(std::vector<double> values);

// One reading of a speaker's clock: how much sound it had played by when, both in seconds.
struct ClockReading {
    double played = 0;
    double at = 0;
};

// When the first sample played, from the readings that had played more than nothing and at most
// `until` seconds. Each such reading bounds it: no later than its time minus what it had played.
// The tightest bound counts, so a clock that steps a period at a time is read just after a step,
// and a reading that came late only loosens its own bound. Readings past `until` do not count:
// a clock that drifts or stalls later on does not move what came before. Nothing when no reading
// counts.
std::optional<double> clock_origin(std::span<const ClockReading> readings, double until);

// How far behind its origin the speaker's clock fell at most over the readings up to `until`, in
// seconds: a stream that ran dry (an underflow, the program or the system held up) stops its
// clock while the sound waits, and everything it plays after comes that much late.
double clock_lateness(std::span<const ClockReading> readings, double origin, double until);
// A stream whose clock fell further behind than this played its sounds late: a stepping clock
// like Wine's lies up to a period and a half (10-15 ms) behind its tightest bound. In our rooms,
// streams that fell 25-45 ms behind were heard up to 17 ms off, and those under 20 ms rarely
// more than 5 ms. A stream held up for less is caught by its sounds disagreeing with the other
// rounds'.
inline constexpr double held_up_seconds = 0.025;

// One test sound of a continuous stream: the frame of the stream where it began, and the sample
// of the recording where it was heard.
struct HeardSound {
    double played_frame = 0;
    double heard_sample = 0;
};

// How fast a speaker's clock runs against the microphone's, in ppm (positive where it runs fast,
// so that its sounds come closer together), from the line fitted through where its sounds were
// played and heard. Nothing from fewer than two sounds. A stretch between two of them heard more
// than drift_jump_seconds longer or shorter than the others' rate gives holds a jump (the stream
// ran dry for a moment): from four sounds on, one such stretch is left out of the figure;
// `jumped`, with no figure, where there are more, or fewer sounds. A figure beyond
// plausible_clock_ppm is none either (`implausible`).
struct ClockDrift {
    std::optional<double> ppm;
    bool jumped = false;
    bool implausible = false;
};
// No sound card's clock is this far off (cheap ones are within about 1,000 ppm): a figure beyond
// it comes from sounds found in the wrong places, and would be a confident wrong number.
inline constexpr double plausible_clock_ppm = 5000;
ClockDrift clock_drift(std::span<const HeardSound> sounds, unsigned speaker_rate,
                       unsigned microphone_rate);
inline constexpr double drift_jump_seconds = 0.0005;

// One speaker over its rounds (repetitions): each one's delay in ms where it was heard.
struct SpeakerTiming {
    bool heard = false; // in more than half the repetitions
    // The mean of the heard repetitions less the earliest and the latest (with three or four,
    // the median): each stream's start lands a little off on its own, and of six such the
    // middle four tell more than the middle two, without the outliers the mean would take in.
    double delay_ms = 0;
    double spread_ms = 0;  // the largest minus the smallest heard delay
    double confidence = 0; // the median confidence of the heard repetitions
    // More than one heard repetition lies further than repetition_tolerance_ms from their median,
    // or one further than a held-up stream's lateness (held_up_seconds): the repetitions
    // disagree, as where something held the program up and moved the others less, and no
    // figure of them is to be trusted.
    bool inconsistent = false;
};
// Wine's stream starts land within about 10 ms of their clocks; a repetition further from the
// others' median was held up.
inline constexpr double repetition_tolerance_ms = 15;
SpeakerTiming combine_repetitions(std::span<const std::optional<double>> delays_ms,
                                  std::span<const double> confidences);

// The RMS level of samples in dBFS; none for no samples, -inf for silence.
std::optional<double> level_dbfs(std::span<const float> samples);

} // namespace diagnostics
