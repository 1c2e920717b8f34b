#include "diagnostics/sync_analysis.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace diagnostics {

namespace {

constexpr double sweep_start_hz = 300;
constexpr double sweep_end_hz = 8000;
constexpr double fade_share = 0.1; // of the signal, at each end

// The smallest size from `size` on whose only prime factors are 2, 3 and 5, which the FFT
// takes in few steps: much closer than the next power of two.
std::size_t fft_size_from(std::size_t size) {
    for (std::size_t candidate = std::max<std::size_t>(size, 1);; ++candidate) {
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
    return std::min(sweep_end_hz, 0.45 * microphone_rate);
}

std::vector<float> test_signal(unsigned sample_rate, double top_hz) {
    const auto count = static_cast<std::size_t>(std::lround(test_signal_seconds * sample_rate));
    std::vector<float> signal(count);
    const double rate = sample_rate;
    const double sweep_rate = (top_hz - sweep_start_hz) / test_signal_seconds;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double phase = 2 * std::numbers::pi * (sweep_start_hz * t + sweep_rate * t * t / 2);
        // Raised-cosine fades, so the sweep starts and ends without a click.
        const double edge =
            std::min(t, test_signal_seconds - t) / (fade_share * test_signal_seconds);
        const double envelope = edge >= 1 ? 1 : 0.5 - 0.5 * std::cos(std::numbers::pi * edge);
        signal[i] = static_cast<float>(test_signal_peak * envelope * std::sin(phase));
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
    fft.inv(circular, recording_spectrum);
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
    double signal_energy = 0;
    for (const float sample : signal) {
        signal_energy += static_cast<double>(sample) * sample;
    }
    // Energy of each stretch of the recording, from running sums.
    std::vector<double> running(recording.size() + 1, 0.0);
    for (std::size_t i = 0; i < recording.size(); ++i) {
        running[i + 1] = running[i] + static_cast<double>(recording[i]) * recording[i];
    }
    std::vector<double> normalised(raw.size(), 0.0);
    for (std::size_t lag = 0; lag < raw.size(); ++lag) {
        const double stretch_energy = running[lag + signal.size()] - running[lag];
        const double scale = std::sqrt(signal_energy * stretch_energy);
        // A reversed speaker correlates negatively: the size of the peak counts.
        normalised[lag] = scale > 1e-12 ? std::min(1.0, std::abs(raw[lag]) / scale) : 0.0;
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
    // The correlation's own noise, away from the strongest peak and its side lobes: in a noisy
    // room the stretch matches the signal poorly, but no noise alone peaks many times its RMS.
    double square_sum = 0;
    std::size_t counted = 0;
    for (std::size_t lag = 0; lag < raw.size(); ++lag) {
        const std::size_t distance = lag > strongest ? lag - strongest : strongest - lag;
        if (distance > signal.size()) {
            square_sum += raw[lag] * raw[lag];
            ++counted;
        }
    }
    const double noise_floor =
        counted > 0 ? std::sqrt(square_sum / static_cast<double>(counted)) : 0.0;

    std::size_t first = strongest;
    const double direct_floor =
        std::max(direct_fraction * strength(strongest), heard_above_noise * noise_floor);
    for (std::size_t lag = 0; lag + guard < strongest; ++lag) {
        if (strength(lag) >= direct_floor) {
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
    arrival.correlation = normalised[first];
    arrival.heard = strength(first) > 0 && (arrival.correlation >= heard_correlation ||
                                            strength(first) >= heard_above_noise * noise_floor);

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
    timing.delay_ms = median(delays);
    timing.confidence = median(heard_confidences);
    return timing;
}

SyncPlan plan_sync(std::span<const SpeakerTiming> speakers) {
    SyncPlan plan;
    plan.offset_ms.resize(speakers.size());
    plan.add_ms.resize(speakers.size());
    std::optional<double> earliest;
    std::optional<double> latest;
    for (const SpeakerTiming& speaker : speakers) {
        if (speaker.heard) {
            earliest = std::min(earliest.value_or(speaker.delay_ms), speaker.delay_ms);
            latest = std::max(latest.value_or(speaker.delay_ms), speaker.delay_ms);
        }
    }
    if (!earliest) {
        return plan;
    }
    for (std::size_t i = 0; i < speakers.size(); ++i) {
        if (speakers[i].heard) {
            plan.offset_ms[i] = speakers[i].delay_ms - *earliest;
            plan.add_ms[i] = *latest - speakers[i].delay_ms;
        }
    }
    plan.spread_ms = *latest - *earliest;
    return plan;
}

} // namespace diagnostics
