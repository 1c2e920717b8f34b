#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace win32 {

// A Windows or COM call failed; what() is a sentence for the user with the system's own reason.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& description) : std::runtime_error(description) {}
};

// "<what>: <the system's message> (0x8007xxxx)" for a failed call.
std::string describe_failure(std::string_view what, HRESULT result);
std::string describe_last_error(std::string_view what);

} // namespace win32
