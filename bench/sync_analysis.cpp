// The analysis of --measure-sync: CPU time to find one speaker's sounds in the recording, by FFT
// correlation (what the program does) against a direct time-domain correlation, measured in the
// same run. A speaker's first sound is looked for over the whole 3 s hearing range, its eight
// others near where the first was heard (half a second and a sound's length).
//   sync_analysis [ROUNDS]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "measurement/sync_analysis.h"
#include "measurement/sync_record.h"
#include "measurement/sync_schedule.h"

namespace {

double cpu_ms() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto ticks = [](FILETIME time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    constexpr unsigned rate = 48000;
    // The whole range with the sound 2.3 s in, over some noise; and the stretch near it.
    const std::vector<float> signal = diagnostics::test_signal(rate, 1);
    const auto range_samples = static_cast<std::size_t>(
        (diagnostics::hearing_range_seconds + diagnostics::test_signal_seconds) * rate);
    std::vector<float> recording(range_samples, 0.0f);
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    for (float& sample : recording) {
        sample = noise(random);
    }
    const std::size_t at = rate * 23 / 10;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        recording[at + i] += 0.5f * signal[i];
    }
    const std::size_t near_from = at - rate / 4;
    const std::span<const float> close_by(recording.data() + near_from, rate / 2 + signal.size());
    // The other rounds' sounds and the first round's other drift sounds.
    const int near_sounds = diagnostics::sync_rounds - 1 + diagnostics::drift_sounds - 1;

    std::vector<double> fast, direct;
    for (int round = 0; round < rounds; ++round) {
        double begin = cpu_ms();
        bool found = diagnostics::find_arrival(recording, signal, rate).lag == at;
        for (int sound = 0; sound < near_sounds; ++sound) {
            found =
                found && diagnostics::find_arrival(close_by, signal, rate).lag == at - near_from;
        }
        if (!found) {
            std::fprintf(stderr, "the sound was not found where it is\n");
            return 1;
        }
        fast.push_back(cpu_ms() - begin);
        begin = cpu_ms();
        const auto peak = [](const std::vector<double>& values) {
            return static_cast<std::size_t>(std::max_element(values.begin(), values.end()) -
                                            values.begin());
        };
        found = peak(diagnostics::correlate_directly(recording, signal)) == at;
        for (int sound = 0; sound < near_sounds; ++sound) {
            found =
                found && peak(diagnostics::correlate_directly(close_by, signal)) == at - near_from;
        }
        if (!found) {
            std::fprintf(stderr, "the direct correlation missed the sound\n");
            return 1;
        }
        direct.push_back(cpu_ms() - begin);
    }
    const auto [fast_min, fast_max] = std::minmax_element(fast.begin(), fast.end());
    const auto [direct_min, direct_max] = std::minmax_element(direct.begin(), direct.end());
    std::printf(
        "analysis CPU time per speaker (one sound over the 3 s range, %d near it, at 48 kHz), "
        "median (min-max) of %d rounds:\n",
        near_sounds, rounds);
    std::printf("  FFT correlation (shipped)  %8.1f ms (%.1f-%.1f)\n", diagnostics::median(fast),
                *fast_min, *fast_max);
    std::printf("  direct correlation         %8.1f ms (%.1f-%.1f)\n", diagnostics::median(direct),
                *direct_min, *direct_max);
    std::printf("  direct / FFT               %8.1f\n",
                diagnostics::median(direct) / diagnostics::median(fast));
    return 0;
}
