#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "measurement/sync_analysis.h"

// Measuring when each speaker is heard through the microphone: what is measured and what comes
// of it. The run is a portable rule over the platform's streams (sync_run.h), which
// sync_measurement_windows.cpp opens; so is the text of its result.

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

    // Heard, but its arrival stood out so little (timing.confidence under trusted_confidence)
    // that no figure of it is given.
    bool unsure() const {
        return error.empty() && !disturbed && timing.heard &&
               timing.confidence < trusted_confidence;
    }
    bool heard() const { return error.empty() && !disturbed && timing.heard && !unsure(); }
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

// The endpoints named in `names` (each one with that name; without regard to case where none
// has it exactly as given), or, where none is named, all of them but the hands-free outputs;
// nullopt for a name that none of them has. Chooses the speakers and the microphone.
std::optional<std::vector<AudioEndpointName>>
endpoints_named(const std::vector<AudioEndpointName>& endpoints,
                const std::vector<std::string>& names);

// The line that names the hands-free outputs left out where no speaker was named, and why;
// empty where there are none.
std::string hands_free_left_out(const std::vector<AudioEndpointName>& outputs);

// The result as text for a terminal: one row per speaker (heard, offset from the earliest,
// spread of the rounds, confidence, delay to add, clock drift, or why it could not be
// measured), the sync_verdict (where nobody was heard, the sync_hint), then how far the earliest
// and the latest speaker lie apart, which speakers those figures leave out and why, which were
// played again on their own, and the drift_summary.
std::string sync_table(const SyncMeasurement& measurement);

// The line that names the speakers played again on their own (measured_alone) and how that
// went; empty where none was.
std::string measured_alone_line(const SyncMeasurement& measurement);

// What the speakers' clocks mean for keeping them together: which speaker drifts most, how long
// until the speakers are 10 ms apart once aligned, what to do about it, and whose drift is not
// known. Empty where fewer than two speakers were measured.
std::string drift_summary(const SyncMeasurement& measurement);

// How long a measurement takes, as the help and the announcement state it: the schedule, the
// analysis and opening the streams, 8-10 s for 1 to 12 speakers where nothing is played again
// (bench/sync.sh measures it).
inline constexpr int stated_measurement_seconds = 10;

// A moment as UTC in ISO 8601, to the second: "2026-12-18T07:45:12Z".
std::string utc_timestamp(std::chrono::system_clock::time_point at);

// What is said before the first sound.
std::string sync_announcement(std::size_t speakers, const std::string& microphone);

// How a speaker came out: a figure, or which kind of none.
enum class SpeakerStatus { measured, not_heard, unsure, disturbed, failed };
SpeakerStatus speaker_status(const SpeakerMeasurement& speaker);

// Why a speaker measured has no drift figure, as the table's drift line and the JSON say it;
// none where it has one, or was not measured.
std::optional<std::string> drift_reason(const SpeakerMeasurement& speaker);

// The status in a word, as the table's "Heard" column shows it: yes, no, unsure, disturbed,
// error.
std::string_view status_word(SpeakerStatus status);
// The status as the JSON names it: measured, not_heard, unsure, disturbed, failed.
std::string_view status_key(SpeakerStatus status);

// Why a speaker has no figure and what to do about it, as the table and the JSON say it; none
// for a speaker measured. The measurement it belongs to tells what is to blame: where no speaker
// was heard at all, the one reason is said once (sync_hint) and the row only says so; a speaker
// disturbed while the microphone stopped recording, or while another speaker failed, is not
// told to close other programs.
std::optional<std::string> speaker_reason(const SyncMeasurement& measurement,
                                          const SpeakerMeasurement& speaker);

// Names in the table and in error lines take at most this many columns.
inline constexpr std::size_t sync_name_columns = 40;

// A device's name in double quotes for a sentence, cut and escaped as the table shows it.
std::string quoted_name(std::string_view name);

// What the user hears when no speaker was heard at all.
inline constexpr const char* nothing_heard_hint =
    "No speaker was heard. Check that the microphone is on, unmuted and its level well up "
    "(Settings > System > Sound, Input), put it nearer the speakers, and measure again.";
inline constexpr const char* too_noisy_hint =
    "No speaker was heard over the noise in the room. Measure again when it is quieter, or with "
    "the microphone closer to the speakers.";
// What the user hears where Windows keeps the microphone from desktop programs: the switches
// as Windows 11 and Windows 10 name them.
inline constexpr const char* microphone_privacy_hint =
    "Windows does not let desktop apps use the microphone. On Windows 11, turn on \"Microphone "
    "access\" and \"Let desktop apps access your microphone\" in Settings > Privacy & security > "
    "Microphone; on Windows 10, turn on \"Allow access to the microphone on this device\" (under "
    "Change) and \"Allow desktop apps to access your microphone\" in Settings > Privacy > "
    "Microphone. Then measure again.";
// The settings page with those switches, on both.
inline constexpr const char* microphone_privacy_page = "ms-settings:privacy-microphone";
// A room this loud before the first sound (RMS) drowns the test sound at a microphone.
inline constexpr double too_noisy_dbfs = -45.0;

// What is said under the table where no speaker was heard although some could be measured: why
// that may be (a microphone muted in Windows first). Where the microphone stopped recording and
// no speaker was measured, that. Otherwise empty where a speaker was heard (its figure unsure or
// disturbed included), or where every one has its own error.
std::string sync_hint(const SyncMeasurement& measurement);

// Why a capture device cannot be the measurement's microphone, or nothing where it can: a
// sentence on what it would do, without advice, which depends on where it is read. A Bluetooth
// device's microphone (bluetooth_endpoint) switches the headset to its hands-free mode when it
// is opened: 8 or 16 kHz, and the headset's own sound changes while the measurement runs. A
// capture of what the PC plays ("Stereo Mix", "What U Hear", "Wave Out Mix", a loopback cable;
// Windows marks none of them otherwise) hears only the default output, electrically.
std::optional<std::string> microphone_refusal(const std::string& name, bool bluetooth);

// The RMS level of samples in dBFS; none for no samples, -inf for silence.
std::optional<double> level_dbfs(std::span<const float> samples);

// The active outputs and captures. Throws where the system cannot list them.
SyncEndpoints list_sync_endpoints();

// How far a measurement is: the seconds of its schedule played so far, of all it will play
// (which grows where rounds are played again), then analysing what was heard.
struct SyncProgress {
    double played_seconds = 0;
    double total_seconds = 0;
    bool analysing = false;
    // The speakers that play again, by name, while a later schedule plays; empty in the first.
    std::vector<std::string> playing_again{};
};

// What a caller hears of a measurement as it runs, and how it stops one. The calls come from the
// thread that measures.
struct SyncCallbacks {
    std::function<void()> announce; // just before the first sound
    std::function<void(const SyncProgress&)> progress;
    // Set from any thread, it ends every stream within half a second, and the measurement
    // returns without figures: while sounds play and while each speaker's sounds are looked
    // for. A speaker being opened (a Bluetooth one may take seconds to wake) and the microphone
    // being started are system calls that cannot be cut short: it ends once they return.
    const std::atomic<bool>* stop = nullptr;
};

// Plays the test sounds on every speaker at once, in the rounds of sync_schedule, and records them
// with the microphone (sound starts only after `announce` has been called). A speaker that
// cannot be opened gets its own error; the others are still measured. A round whose sound
// something disturbed (a gap, a discontinuity or a bad time stamp in the recording, a stream
// that ran dry) is played again, and a speaker where that keeps happening is disturbed. Throws
// where the microphone cannot record, at the start or part-way.
SyncMeasurement measure_sync(const std::vector<AudioEndpointName>& speakers,
                             const AudioEndpointName& microphone, const SyncCallbacks& callbacks);

// Plays the identifying chime (identify_chime) on the speaker, and returns once it has played,
// or at once where `stop` is set. Throws ProbeError where it cannot play.
void play_identify_sound(const AudioEndpointName& speaker, const std::atomic<bool>* stop);

} // namespace diagnostics
