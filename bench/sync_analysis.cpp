// The analysis of --measure-sync: CPU time to find one speaker's sweep in what each repetition
// records, by FFT correlation (what the program does) against a direct time-domain correlation,
// measured in the same run.
//   sync_analysis [ROUNDS]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "diagnostics/sync_analysis.h"
#include "diagnostics/sync_measurement.h"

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
    // What one repetition listens to: 700 ms with the sweep 230 ms in, and some noise.
    const std::vector<float> signal = diagnostics::test_signal(rate);
    std::vector<float> recording(rate * 7 / 10, 0.0f);
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    for (float& sample : recording) {
        sample = noise(random);
    }
    for (std::size_t i = 0; i < signal.size(); ++i) {
        recording[rate * 23 / 100 + i] += 0.5f * signal[i];
    }

    std::vector<double> fast, direct;
    for (int round = 0; round < rounds; ++round) {
        double begin = cpu_ms();
        for (int repetition = 0; repetition < diagnostics::sync_repetitions; ++repetition) {
            const diagnostics::Arrival arrival = diagnostics::find_arrival(recording, signal, rate);
            if (arrival.lag != rate * 23 / 100) {
                std::fprintf(stderr, "the sweep was not found where it is\n");
                return 1;
            }
        }
        fast.push_back(cpu_ms() - begin);
        begin = cpu_ms();
        for (int repetition = 0; repetition < diagnostics::sync_repetitions; ++repetition) {
            const std::vector<double> values = diagnostics::correlate_directly(recording, signal);
            if (std::max_element(values.begin(), values.end()) - values.begin() !=
                static_cast<long>(rate * 23 / 100)) {
                std::fprintf(stderr, "the direct correlation missed the sweep\n");
                return 1;
            }
        }
        direct.push_back(cpu_ms() - begin);
    }
    const auto [fast_min, fast_max] = std::minmax_element(fast.begin(), fast.end());
    const auto [direct_min, direct_max] = std::minmax_element(direct.begin(), direct.end());
    std::printf(
        "analysis CPU time per speaker (%d repetitions of 700 ms at 48 kHz), median (min-max) "
        "of %d rounds:\n",
        diagnostics::sync_repetitions, rounds);
    std::printf("  FFT correlation (shipped)  %8.1f ms (%.1f-%.1f)\n", diagnostics::median(fast),
                *fast_min, *fast_max);
    std::printf("  direct correlation         %8.1f ms (%.1f-%.1f)\n", diagnostics::median(direct),
                *direct_min, *direct_max);
    std::printf("  direct / FFT               %8.1f\n",
                diagnostics::median(direct) / diagnostics::median(fast));
    return 0;
}
