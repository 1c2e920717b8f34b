#pragma once

#include <cstddef>
#include <string>

namespace diagnostics {

// The facts that the audio survey gathers: the default output device's name, whether a loopback
// capture device exists and how many output devices count as speakers.
struct AudioSurvey {
    std::string default_spk_name;
    bool loopback = false;
    std::size_t speaker_count = 0;
};

// The facts that one diagnostic run gathers about the machine: the audio survey's, the operating
// system and the processor.
struct MachineFacts : AudioSurvey {
    std::string os_info;
    std::string cpu_name;
};

} // namespace diagnostics
