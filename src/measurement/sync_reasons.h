#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "measurement/sync_record.h"

// What a speaker's status is called, and why a speaker has no figure, in the words that the
// table, the JSON and the window say alike.

namespace diagnostics {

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

// Where another measurement holds the lock that keeps two from playing at once: one this user
// can see, and one it cannot (another user's, or one run as administrator).
inline constexpr const char* another_measurement_running =
    "Another sync measurement is running on this PC; each would hear the other's test sounds. "
    "Measure again once it has finished.";
inline constexpr const char* another_measurement_unseen =
    "Another sync measurement is running on this PC (as another user, or as administrator), or "
    "another program holds the lock that measurements share. Measure again once it has finished.";

} // namespace diagnostics
