#include "measurement/sync_analysis.h"

#include "measurement/line_fit.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <utility>

namespace diagnostics {

namespace {

constexpr double lowest_hz = 300;
constexpr double highest_hz = 8000;
constexpr double fade_share = 0.1; // of the signal, at each end

// The smallest even size from `size` on whose only prime factors are 2, 3 and 5, which the FFT
// takes in few steps: much closer than the next power of two. Even, for the transform of real
// samples, which works on half of them.
std::size_t fft_size_from(std::size_t size) {
    const std::size_t least = std::max<std::size_t>(size, 2);
    for (std::size_t candidate = least + least % 2;; candidate += 2) {
        std::size_t rest = candidate;
        for (const std::size_t factor : {std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
            while (rest % factor == 0) {
                rest /= factor;
            }
        }
        if (rest == 1) {
            return candidate;
        }
    }
}

} // namespace

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double trimmed_mean(std::vector<double> values) {
    if (values.size() < 5) {
        return median(std::move(values));
    }
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (std::size_t i = 1; i + 1 < values.size(); ++i) {
        sum += values[i];
    }
    return sum / static_cast<double>(values.size() - 2);
}

std::optional<double> clock_origin(std::span<const ClockReading> readings, double until) {
    std::optional<double> origin;
    for (const ClockReading& reading : readings) {
        if (reading.played > 0 && reading.played <= until) {
            const double bound = reading.at - reading.played;
            origin = std::min(origin.value_or(bound), bound);
        }
    }
    return origin;
}

double test_signal_top_hz(unsigned microphone_rate) {
    return std::min(highest_hz, 0.45 * microphone_rate);
}

namespace {

std::vector<float> nominal_test_signal(unsigned sample_rate, std::uint32_t code, double top_hz) {
    const auto count = static_cast<std::size_t>(std::lround(test_signal_seconds * sample_rate));
    if (count < 2) {
        return std::vector<float>(count, 0.0f);
    }
    const double seconds = static_cast<double>(count) / sample_rate;
    // Tones on the grid that repeats once in the signal's length (5 Hz), each at a phase drawn
    // from the code. Drawn from the generator's raw output: its sequence is fixed by the
    // standard, where the distributions' are not.
    std::mt19937 draw(code * 2654435761u + 0x9e3779b9u);
    const auto spectrum_size = count / 2 + 1;
    std::vector<std::complex<double>> spectrum(spectrum_size);
    const double grid_hz = 1 / test_signal_seconds;
    const double bin_hz = static_cast<double>(sample_rate) / static_cast<double>(count);
    for (auto tone = static_cast<std::size_t>(std::ceil(lowest_hz / grid_hz));
         static_cast<double>(tone) * grid_hz <= top_hz; ++tone) {
        const double phase = 2 * std::numbers::pi * static_cast<double>(draw()) / 4294967296.0;
        // At an odd rate the grid falls between the transform's bins: the nearest one.
        const auto bin =
            static_cast<std::size_t>(std::lround(static_cast<double>(tone) * grid_hz / bin_hz));
        if (bin > 0 && bin < spectrum_size - 1) {
            spectrum[bin] = std::polar(1.0, phase);
        }
    }
    Eigen::FFT<double> fft;
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    std::vector<double> noise;
    fft.inv(noise, spectrum, static_cast<Eigen::FFT<double>::Index>(count));

    // The level: noise peaks at about four times its RMS, so it is brought to half the peak
    // level in RMS and its peaks rounded off below the peak level, for as much sound as a
    // sweep of that peak. Then raised-cosine fades, so that it starts and ends without a click.
    double square_sum = 0;
    for (const double sample : noise) {
        square_sum += sample * sample;
    }
    const double rms = std::sqrt(square_sum / static_cast<double>(count));
    std::vector<float> signal(count, 0.0f);
    for (std::size_t i = 0; i < count && rms > 0; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double edge = std::min(t, seconds - t) / (fade_share * seconds);
        const double fade =
            edge >= 1 ? 1 : 0.5 - 0.5 * std::cos(std::numbers::pi * std::max(edge, 0.0));
        const double level = test_signal_peak / 2 * noise[i] / rms;
        signal[i] =
            static_cast<float>(fade * test_signal_peak * std::tanh(level / test_signal_peak));
    }
    return signal;
}

// A stretched signal is read between the samples of one made at this many times the rate, by
// cubic interpolation: its top tone then lies under a ninth of that rate, which the
// interpolation follows closely (the native tests compare it with a far finer reading).
constexpr unsigned stretch_oversampling = 4;

// Catmull-Rom through the four samples around `at` (zero outside the signal).
double interpolated(const std::vector<float>& samples, double at) {
    const auto whole = static_cast<std::ptrdiff_t>(std::floor(at));
    const double t = at - static_cast<double>(whole);
    const auto sample = [&](std::ptrdiff_t i) {
        return i >= 0 && static_cast<std::size_t>(i) < samples.size()
                   ? static_cast<double>(samples[static_cast<std::size_t>(i)])
                   : 0.0;
    };
    const double p0 = sample(whole - 1);
    const double p1 = sample(whole);
    const double p2 = sample(whole + 1);
    const double p3 = sample(whole + 2);
    return p1 + 0.5 * t *
                    (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
}

} // namespace

std::vector<float> test_signal(unsigned sample_rate, std::uint32_t code, double top_hz,
                               double clock_ppm) {
    if (clock_ppm == 0) {
        return nominal_test_signal(sample_rate, code, top_hz);
    }
    // The sound as played, at a finer rate, and read at the pace of the clock that plays it.
    const std::vector<float> fine =
        nominal_test_signal(sample_rate * stretch_oversampling, code, top_hz);
    const double step = stretch_oversampling * (1 + clock_ppm * 1e-6);
    if (fine.empty() || step <= 0) {
        return {};
    }
    const auto count = static_cast<std::size_t>(static_cast<double>(fine.size() - 1) / step) + 1;
    std::vector<float> signal(count);
    for (std::size_t i = 0; i < count; ++i) {
        signal[i] = static_cast<float>(interpolated(fine, static_cast<double>(i) * step));
    }
    return signal;
}

std::vector<double> correlate(std::span<const float> recording, std::span<const float> signal) {
    if (signal.empty() || recording.size() < signal.size()) {
        return {};
    }
    // Circular correlation of zero-padded copies equals the linear one at these lags.
    const std::size_t size = fft_size_from(recording.size() + signal.size());
    std::vector<double> padded_recording(size, 0.0);
    std::vector<double> padded_signal(size, 0.0);
    std::copy(recording.begin(), recording.end(), padded_recording.begin());
    std::copy(signal.begin(), signal.end(), padded_signal.begin());

    // Real input: half the spectrum holds all of it, and takes half the work.
    Eigen::FFT<double> fft;
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    std::vector<std::complex<double>> recording_spectrum;
    std::vector<std::complex<double>> signal_spectrum;
    fft.fwd(recording_spectrum, padded_recording);
    fft.fwd(signal_spectrum, padded_signal);
    for (std::size_t i = 0; i < recording_spectrum.size(); ++i) {
        recording_spectrum[i] *= std::conj(signal_spectrum[i]);
    }
    std::vector<double> circular;
    // The length said: a half spectrum alone would be taken for one of an even length.
    fft.inv(circular, recording_spectrum, static_cast<Eigen::FFT<double>::Index>(size));
    circular.resize(recording.size() - signal.size() + 1);
    return circular;
}

std::vector<double> correlate_directly(std::span<const float> recording,
                                       std::span<const float> signal) {
    if (signal.empty() || recording.size() < signal.size()) {
        return {};
    }
    std::vector<double> result(recording.size() - signal.size() + 1);
    for (std::size_t lag = 0; lag < result.size(); ++lag) {
        double sum = 0;
        for (std::size_t i = 0; i < signal.size(); ++i) {
            sum += static_cast<double>(recording[lag + i]) * signal[i];
        }
        result[lag] = sum;
    }
    return result;
}

Arrival find_arrival(std::span<const float> recording, std::span<const float> signal,
                     unsigned sample_rate) {
    const std::vector<double> raw = correlate(recording, signal);
    if (raw.empty()) {
        return {};
    }
    // The strongest peak, and before it the direct sound: a room's echo may be louder than the
    // sound that came the short way, and comes later. Peaks within a millisecond of one another
    // belong to one arrival.
    const std::size_t guard = std::max<std::size_t>(1, sample_rate / 1000);
    const auto strength = [&raw](std::size_t lag) {
        return std::abs(raw[lag]);
    };
    std::size_t strongest = 0;
    for (std::size_t lag = 1; lag < raw.size(); ++lag) {
        if (strength(lag) > strength(strongest)) {
            strongest = lag;
        }
    }
    // The correlation's own noise around a lag (the signal's length either side, twice over,
    // but not the peak there): in a noisy room the stretch matches the signal poorly, but no
    // noise alone peaks many times its RMS, and neither do other test sounds, whose correlation
    // with this one is noise too. Taken near the lag, since a recording that is silent but for
    // a few sounds would dilute it far from them.
    std::vector<double> square_sums(raw.size() + 1, 0.0);
    for (std::size_t lag = 0; lag < raw.size(); ++lag) {
        square_sums[lag + 1] = square_sums[lag] + raw[lag] * raw[lag];
    }
    const std::size_t reach = 2 * signal.size();
    const auto noise_around = [&](std::size_t lag) {
        const auto sum = [&](std::size_t half) {
            const std::size_t from = lag > half ? lag - half : 0;
            const std::size_t to = std::min(raw.size(), lag + half + 1);
            return std::pair(square_sums[to] - square_sums[from], to - from);
        };
        const auto [all, all_count] = sum(reach);
        const auto [peak, peak_count] = sum(guard);
        const std::size_t count = all_count - peak_count;
        return count > 0 ? std::sqrt(std::max(0.0, all - peak) / static_cast<double>(count)) : 0.0;
    };
    // Peaks that stand out of the noise around them; the first that reaches direct_fraction of
    // the strongest such peak is the direct sound.
    const auto stands_out = [&](std::size_t lag) {
        return strength(lag) >= heard_above_noise * noise_around(lag);
    };

    std::size_t first = strongest;
    const double direct_floor = direct_fraction * strength(strongest);
    for (std::size_t lag = 0; lag + guard < strongest; ++lag) {
        if (strength(lag) >= direct_floor && stands_out(lag)) {
            // The top of that peak.
            first = lag;
            for (std::size_t next = lag + 1; next <= lag + guard && next < raw.size(); ++next) {
                if (strength(next) > strength(first)) {
                    first = next;
                }
            }
            break;
        }
    }

    Arrival arrival;
    arrival.lag = first;
    arrival.position = static_cast<double>(first);
    if (first > 0 && first + 1 < raw.size()) {
        // The top of the parabola through the peak and its neighbours.
        const double left = strength(first - 1);
        const double top = strength(first);
        const double right = strength(first + 1);
        const double curve = left - 2 * top + right;
        if (curve < 0) {
            arrival.position += std::clamp(0.5 * (left - right) / curve, -0.5, 0.5);
        }
    }
    // The normalised correlation there, against the energy of both. A reversed speaker
    // correlates negatively: the size of the peak counts.
    const auto energy = [](std::span<const float> samples) {
        double sum = 0;
        for (const float sample : samples) {
            sum += static_cast<double>(sample) * sample;
        }
        return sum;
    };
    const double scale =
        std::sqrt(energy(signal) * energy(recording.subspan(first, signal.size())));
    arrival.correlation = scale > 1e-12 ? std::min(1.0, strength(first) / scale) : 0.0;
    arrival.heard =
        strength(first) > 0 && (arrival.correlation >= heard_correlation || stands_out(first));

    // Doubt: anything as strong before the arrival (noise, another sound), and a direct sound
    // much weaker than its echo.
    double before = 0;
    for (std::size_t lag = 0; lag + guard < first; ++lag) {
        before = std::max(before, strength(lag));
    }
    const double peak = strength(first);
    const double clear = peak > 0 ? std::clamp(1 - before / peak, 0.0, 1.0) : 0.0;
    const double direct_share =
        strength(strongest) > 0 ? std::min(1.0, 2 * peak / strength(strongest)) : 0.0;
    arrival.confidence = clear * direct_share;
    return arrival;
}

double clock_lateness(std::span<const ClockReading> readings, double origin, double until) {
    double lateness = 0;
    for (const ClockReading& reading : readings) {
        if (reading.played > 0 && reading.played <= until) {
            lateness = std::max(lateness, reading.at - reading.played - origin);
        }
    }
    return lateness;
}

ClockDrift clock_drift(std::span<const HeardSound> sounds, unsigned speaker_rate,
                       unsigned microphone_rate) {
    ClockDrift drift;
    if (sounds.size() < 2 || speaker_rate == 0 || microphone_rate == 0) {
        return drift;
    }
    // A clock runs at one rate: every stretch between two sounds is heard at the same rate,
    // within the time the sounds are found to. A stretch that differs by more holds a jump (the
    // stream ran dry for a moment and its later sounds came late), which a line through all of
    // them would take for drift. One such stretch is left out; more, and the sounds are not on
    // one clock.
    std::vector<double> rates;
    for (std::size_t i = 1; i < sounds.size(); ++i) {
        const double played = sounds[i].played_frame - sounds[i - 1].played_frame;
        if (played <= 0) {
            drift.jumped = true;
            return drift;
        }
        rates.push_back((sounds[i].heard_sample - sounds[i - 1].heard_sample) / played);
    }
    // The stretches off a rate: the clock's own rate is the one that most stretches agree with.
    const auto off_rate = [&](double rate) {
        std::vector<std::size_t> off;
        for (std::size_t i = 1; i < sounds.size(); ++i) {
            const double played = sounds[i].played_frame - sounds[i - 1].played_frame;
            const double heard = sounds[i].heard_sample - sounds[i - 1].heard_sample;
            if (std::abs(heard - rate * played) > drift_jump_seconds * microphone_rate) {
                off.push_back(i);
            }
        }
        return off;
    };
    std::vector<std::size_t> jumps = off_rate(rates.front());
    for (const double rate : rates) {
        if (std::vector<std::size_t> off = off_rate(rate); off.size() < jumps.size()) {
            jumps = std::move(off);
        }
    }
    if (jumps.size() > 1 || (jumps.size() == 1 && sounds.size() < 4)) {
        drift.jumped = true;
        return drift;
    }
    double slope = 0; // microphone samples per speaker frame
    if (jumps.empty()) {
        // The rate over the whole span, from a line through every sound.
        std::vector<Point> points;
        for (const HeardSound& sound : sounds) {
            points.push_back({sound.played_frame, sound.heard_sample});
        }
        slope = fit_line(points).value_or(Line{}).slope;
    } else {
        // The stretches on either side of the jump.
        double played = 0;
        double heard = 0;
        for (std::size_t i = 1; i < sounds.size(); ++i) {
            if (i != jumps.front()) {
                played += sounds[i].played_frame - sounds[i - 1].played_frame;
                heard += sounds[i].heard_sample - sounds[i - 1].heard_sample;
            }
        }
        slope = heard / played;
    }
    if (slope <= 0) {
        drift.jumped = true;
        return drift;
    }
    // A fast clock plays each frame in less time: its sounds land fewer samples apart.
    const double nominal = static_cast<double>(microphone_rate) / speaker_rate;
    const double ppm = (nominal / slope - 1) * 1e6;
    if (std::abs(ppm) > plausible_clock_ppm) {
        drift.implausible = true;
        return drift;
    }
    drift.ppm = ppm;
    return drift;
}

SpeakerTiming combine_repetitions(std::span<const std::optional<double>> delays_ms,
                                  std::span<const double> confidences) {
    std::vector<double> delays;
    std::vector<double> heard_confidences;
    for (std::size_t i = 0; i < delays_ms.size(); ++i) {
        if (delays_ms[i]) {
            delays.push_back(*delays_ms[i]);
            heard_confidences.push_back(i < confidences.size() ? confidences[i] : 0.0);
        }
    }
    SpeakerTiming timing;
    timing.heard = !delays.empty() && delays.size() * 2 > delays_ms.size();
    if (!timing.heard) {
        return timing;
    }
    const auto [smallest, largest] = std::minmax_element(delays.begin(), delays.end());
    timing.spread_ms = *largest - *smallest;
    const double middle = median(delays);
    timing.delay_ms = trimmed_mean(delays);
    timing.confidence = median(heard_confidences);
    const auto off_by_more = [&](double tolerance) {
        return std::ranges::count_if(
            delays, [&](double delay) { return std::abs(delay - middle) > tolerance; });
    };
    timing.inconsistent =
        off_by_more(repetition_tolerance_ms) > 1 || off_by_more(held_up_seconds * 1000) > 0;
    return timing;
}

std::optional<double> level_dbfs(std::span<const float> samples) {
    if (samples.empty()) {
        return std::nullopt;
    }
    double sum = 0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return 10.0 * std::log10(sum / static_cast<double>(samples.size()));
}

} // namespace diagnostics
