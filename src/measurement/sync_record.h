#pragma once

#include <optional>
#include <string>
#include <vector>

#include "measurement/sync_analysis.h"

// What a speaker measurement holds: the devices it used, each speaker's figures or why it has
// none, and what those mean beside the others'.

namespace diagnostics {

struct AudioEndpointName {
    std::string id;
    std::string name;
    // A Bluetooth headset's hands-free (call) output (hands_free_output): opening it switches the
    // headset from its music sound to a call's, 8 or 16 kHz, for as long as it plays.
    bool hands_free = false;
    // A capture device's: why it cannot be the measurement's microphone (microphone_refusal),
    // as listed; empty where it can.
    std::string refusal{};
};

// The active endpoints that a measurement can use, named as the system names them.
struct SyncEndpoints {
    std::vector<AudioEndpointName> outputs;
    std::vector<AudioEndpointName> captures;
    std::optional<AudioEndpointName> default_capture;
};

// The volume that Windows keeps for a whole device (its volume keys and Sound settings), as read
// before the first sound; the measurement never changes it.
struct DeviceVolume {
    bool muted = false;
    double level = 1.0; // 0 to 1, as the volume slider's 0 to 100
};

// Whether nothing can be heard of a device at that volume: muted, or at 0 on the slider.
bool silenced(const DeviceVolume& volume);

// A speaker heard with a lower confidence than this gets no figure: something nearly as strong
// as its sound came before it, or its direct sound was far weaker than an echo.
inline constexpr double trusted_confidence = 0.5;

// One speaker: what was measured of it, and what that means beside the others (plan_sync).
struct SpeakerMeasurement {
    AudioEndpointName speaker;
    SpeakerTiming timing;
    std::string error; // why the speaker could not be measured; empty when it was
    // Something held its sound up or lost part of the recording again and again, or its
    // rounds disagree: no figure is trusted.
    bool disturbed = false;
    // How fast its clock runs against the microphone's, in ppm; none where its sounds were not
    // all heard on one clock, and then why.
    std::optional<double> clock_ppm{};
    enum class ClockUnknown { sounds_disturbed, held_up, implausible };
    ClockUnknown clock_unknown = ClockUnknown::sounds_disturbed;
    // Its device's volume in Windows, where it could be read.
    std::optional<DeviceVolume> volume{};
    // Not heard while every speaker played (or too faintly, or in too few rounds, for a figure),
    // it played again without the others and is measured by those rounds: the others' sounds may
    // have drowned it out.
    bool measured_alone = false;

    // Beside the others: how much later than the earliest speaker it is heard, the delay that
    // brings it together with the latest, and how fast its clock runs against the earliest
    // speaker's (ppm; positive where it runs fast, so it is heard earlier and earlier).
    std::optional<double> offset_ms{};
    std::optional<double> add_ms{};
    std::optional<double> drift_ppm{};

    // Whether it has a figure: speaker_status says measured.
    bool heard() const;
};

struct SyncMeasurement {
    // When its first sound played: UTC, ISO 8601 to the second ("2026-12-18T07:45:12Z").
    std::string measured_at;
    AudioEndpointName microphone;
    // The microphone's volume in Windows, where it could be read.
    std::optional<DeviceVolume> microphone_volume;
    std::vector<SpeakerMeasurement> speakers;
    // How far the earliest and the latest speaker lie apart; none where nobody was heard.
    std::optional<double> spread_ms;
    // Once aligned, how long until the speakers' clocks have taken two of them 10 ms apart, in
    // seconds; none where fewer than two speakers' clocks were measured, or they keep exactly
    // together.
    std::optional<double> ten_ms_apart_after_s;
    // The same at the soonest that the drift figures allow, each of them off by up to
    // drift_uncertainty_ppm; none where fewer than two speakers' clocks were measured.
    std::optional<double> ten_ms_apart_at_least_s;
    // How loud the microphone heard the room before the first sound, in dBFS (RMS); none where
    // it recorded nothing then.
    std::optional<double> room_level_dbfs;
    // Every sample it recorded was exactly 0, as no microphone records a room: it is muted (its
    // switch or key), or Windows' privacy settings hand the program silence instead.
    bool recorded_silence = false;
    // The microphone stopped handing over its recording before the last sounds could be heard,
    // without an error: unplugged, put to sleep, or held up by the PC. The speakers it missed
    // are disturbed, not to blame.
    bool recording_stopped = false;
};

// Fills in what each speaker's figures mean beside the others': offsets from the earliest,
// delays to the latest, drifts against the earliest speaker with a measured clock (where two
// or more were measured), and the set's spread and time until 10 ms apart.
void plan_sync(SyncMeasurement& measurement);

// Speakers this far apart are heard as an echo.
inline constexpr double audible_apart_ms = 10;

// Whether the speakers measured are heard within audible_apart_ms of each other: no delay to
// set. False where nobody was measured.
inline bool heard_as_one(const SyncMeasurement& measurement) {
    return measurement.spread_ms && *measurement.spread_ms <= audible_apart_ms;
}

// How far a drift figure may be off: within 2 ppm in the idle virtual rooms, within 10 with both
// cores kept busy (docs/measurement.md). What is said of the clocks allows for it.
inline constexpr double drift_uncertainty_ppm = 10;

// How long two clocks this many ppm apart take to move 10 ms apart, in seconds.
inline double ten_ms_apart_seconds(double ppm_apart) {
    return audible_apart_ms / 1000 / (ppm_apart * 1e-6);
}

// How a speaker came out: a figure, or which kind of none.
enum class SpeakerStatus { measured, not_heard, unsure, disturbed, failed };
SpeakerStatus speaker_status(const SpeakerMeasurement& speaker);

// Windows' volume slider, 0 to 100, for a level of 0 to 1.
int volume_percent(double level);

} // namespace diagnostics
