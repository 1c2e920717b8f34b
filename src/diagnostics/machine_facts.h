#pragma once

#include <cstddef>
#include <string>

namespace diagnostics {

// The facts that one diagnostic run gathers about the machine.
struct MachineFacts {
    std::string os_info;
    std::string cpu_name;
    std::string default_spk_name;
    bool loopback = false;
    std::size_t speaker_count = 0;
};

} // namespace diagnostics
