#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "measurement/sync_streams.h"

namespace diagnostics {

// A short chime that tells the person which speaker is which: three rising tones, about 0.6 s in
// all, at the test sounds' modest level, softened at each end so that it does not click.
std::vector<float> identify_chime(unsigned rate);

// The peak of the chime, as the test sounds' (about -20 dBFS).
inline constexpr float identify_chime_peak = 0.1f;

// Plays the chime on the stream: fills what its buffer holds, starts it, tops it up and waits
// until it has played, pausing with `wait` (seconds) between looks. Returns early, leaving the
// rest unplayed, once `stop` is set. Throws ProbeError where the speaker fails.
void play_identify_chime(SpeakerOutput& stream, const std::function<void(double)>& wait,
                         const std::atomic<bool>* stop);

} // namespace diagnostics
