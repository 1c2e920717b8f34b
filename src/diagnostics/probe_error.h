#pragma once

#include <stdexcept>
#include <string>

namespace diagnostics {

// A probe or the platform facility behind it failed; what() is a sentence for the user.
class ProbeError : public std::runtime_error {
  public:
    explicit ProbeError(const std::string& description) : std::runtime_error(description) {}
};

} // namespace diagnostics
