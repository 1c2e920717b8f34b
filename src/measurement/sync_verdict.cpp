#include "measurement/sync_verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "measurement/sync_reasons.h"
#include "measurement/sync_words.h"

namespace diagnostics {

namespace {

// The soonest that clocks this many ppm apart, each figure off by up to drift_uncertainty_ppm,
// take two speakers 10 ms apart.
double holds_at_least_s(double ppm_apart) {
    return ten_ms_apart_seconds(ppm_apart + drift_uncertainty_ppm);
}

// The slowest and the fastest of some speakers' clocks, in ppm.
struct ClockRange {
    double slowest = INFINITY;
    double fastest = -INFINITY;
    double apart() const { return fastest - slowest; }
};

// The range of the clocks but one speaker's.
ClockRange clocks_without(const std::vector<const SpeakerMeasurement*>& clocks,
                          const SpeakerMeasurement* left_out) {
    ClockRange range;
    for (const SpeakerMeasurement* speaker : clocks) {
        if (speaker != left_out) {
            range.slowest = std::min(range.slowest, *speaker->drift_ppm);
            range.fastest = std::max(range.fastest, *speaker->drift_ppm);
        }
    }
    return range;
}

// The line on the clocks, where a delay set once holds less than delays_hold_at_least_s: which
// speaker drifts away from the others, and how long the others hold without it. Empty where the
// delays hold, or the clocks are not known well enough to tell.
std::string drift_line(const std::vector<const SpeakerMeasurement*>& measured) {
    std::vector<const SpeakerMeasurement*> clocks;
    for (const SpeakerMeasurement* speaker : measured) {
        if (speaker->drift_ppm) {
            clocks.push_back(speaker);
        }
    }
    if (clocks.size() < 2) {
        return {};
    }
    const double apart = clocks_without(clocks, nullptr).apart();
    if (apart <= drift_uncertainty_ppm || holds_at_least_s(apart) >= delays_hold_at_least_s) {
        return {};
    }
    const std::string holds =
        ", so a delay set now holds only about " + duration(holds_at_least_s(apart)) + ".";
    const std::string remedy = " To keep every speaker together, play through software that "
                               "resamples each speaker to one clock.\n";
    if (clocks.size() == 2) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.0f", apart);
        return "Delays alone cannot keep these speakers together: the clocks of " +
               quoted_name(clocks[0]->speaker.name) + " and " +
               quoted_name(clocks[1]->speaker.name) + " run " + rate + " ppm apart" + holds +
               remedy;
    }
    // The one whose leaving lets the others hold longest.
    const SpeakerMeasurement* away = nullptr;
    ClockRange others;
    for (const SpeakerMeasurement* candidate : clocks) {
        const ClockRange without = clocks_without(clocks, candidate);
        if (away == nullptr || without.apart() < others.apart()) {
            away = candidate;
            others = without;
        }
    }
    const double others_apart = others.apart();
    // Its drift against the middle of the others'.
    const double against_others = *away->drift_ppm - (others.slowest + others.fastest) / 2;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", std::abs(against_others));
    return "Delays alone cannot keep these speakers together: the clock of " +
           quoted_name(away->speaker.name) + " runs " + rate + " ppm " +
           (against_others > 0 ? "fast" : "slow") + " against the others'" + holds +
           " Without it, the others stay within 10 ms for at least " +
           duration(holds_at_least_s(others_apart)) + "." + remedy;
}

} // namespace

std::string nothing_measured_reason(const SyncMeasurement& measurement) {
    const auto& speakers = measurement.speakers;
    if (std::ranges::any_of(speakers, &SpeakerMeasurement::heard)) {
        return {};
    }
    if (std::string hint = sync_hint(measurement); !hint.empty()) {
        return hint;
    }
    const bool disturbed = std::ranges::any_of(speakers, [](const SpeakerMeasurement& speaker) {
        return speaker_status(speaker) == SpeakerStatus::disturbed;
    });
    if (!disturbed) {
        return nobody_measured_hint;
    }
    const auto failed = std::ranges::find_if(
        speakers, [](const SpeakerMeasurement& speaker) { return !speaker.error.empty(); });
    if (failed != speakers.end()) {
        // The load is not to blame: a speaker that fails while the others play holds them up.
        return "The sounds were held up while " + quoted_name(failed->speaker.name) +
               " could not play, so no speaker has a figure. Measure again.";
    }
    return sounds_held_up_hint;
}

std::string sync_verdict(const SyncMeasurement& measurement) {
    std::vector<const SpeakerMeasurement*> measured;
    std::vector<std::string> not_heard;
    std::vector<std::string> without_figure; // heard or not played, but no figure
    for (const SpeakerMeasurement& speaker : measurement.speakers) {
        switch (speaker_status(speaker)) {
        case SpeakerStatus::measured:
            measured.push_back(&speaker);
            break;
        case SpeakerStatus::not_heard:
            not_heard.push_back(quoted_name(speaker.speaker.name));
            break;
        default:
            without_figure.push_back(quoted_name(speaker.speaker.name));
            break;
        }
    }
    if (measured.empty()) {
        return nothing_measured_reason(measurement) + "\n";
    }
    std::string verdict;
    if (measured.size() == 1) {
        verdict = "Only " + quoted_name(measured.front()->speaker.name) +
                  " was measured: there is no other speaker to set it against.\n";
    } else if (heard_as_one(measurement)) {
        verdict = "In sync: the speakers measured are heard within " +
                  milliseconds(*measurement.spread_ms) +
                  " ms of each other, closer than an echo. No delay to set.\n";
    } else {
        std::vector<std::string> delays;
        for (const SpeakerMeasurement* speaker : measured) {
            if (speaker->add_ms && std::lround(*speaker->add_ms) > 0) {
                delays.push_back(quoted_name(speaker->speaker.name) + " by " +
                                 std::to_string(std::lround(*speaker->add_ms)) + " ms");
            }
        }
        verdict = "Delay " + listed_names(delays) + ", so that every speaker is heard together.\n";
    }
    verdict += drift_line(measured);
    if (!not_heard.empty()) {
        verdict += "Not heard: " + listed_names(not_heard) + ". " +
                   (not_heard.size() == 1 ? "Its row says" : "Their rows say") +
                   " what to check; then measure again.\n";
    } else if (!without_figure.empty()) {
        verdict += "No figure for " + listed_names(without_figure) + ": " +
                   (without_figure.size() == 1 ? "its row says" : "their rows say") + " why.\n";
    }
    return verdict;
}

} // namespace diagnostics
