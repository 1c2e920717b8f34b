#pragma once

#include <optional>
#include <string>
#include <vector>

#include "measurement/sync_record.h"

// Which endpoints a measurement uses: the ones named, and the microphones it refuses.

namespace diagnostics {

// The endpoints named in `names` (each one with that name; without regard to case where none
// has it exactly as given), or, where none is named, all of them but the hands-free outputs;
// nullopt for a name that none of them has. Chooses the speakers and the microphone.
std::optional<std::vector<AudioEndpointName>>
endpoints_named(const std::vector<AudioEndpointName>& endpoints,
                const std::vector<std::string>& names);

// The line that names the hands-free outputs left out where no speaker was named, and why;
// empty where there are none.
std::string hands_free_left_out(const std::vector<AudioEndpointName>& outputs);

// Why a capture device cannot be the measurement's microphone, or nothing where it can: a
// sentence on what it would do, without advice, which depends on where it is read. A Bluetooth
// device's microphone (bluetooth_endpoint) switches the headset to its hands-free mode when it
// is opened: 8 or 16 kHz, and the headset's own sound changes while the measurement runs. A
// capture of what the PC plays ("Stereo Mix", "What U Hear", "Wave Out Mix", a loopback cable;
// Windows marks none of them otherwise) hears only the default output, electrically.
std::optional<std::string> microphone_refusal(const std::string& name, bool bluetooth);

} // namespace diagnostics
