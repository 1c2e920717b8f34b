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

// "<what>: <the system's message> (0x8007xxxx)" for a failed call. `unlisted_message` stands in
// for a code that the system's message table has no text for (a component's own codes).
std::string describe_failure(std::string_view what, HRESULT result,
                             std::string_view unlisted_message = {});
std::string describe_last_error(std::string_view what);

} // namespace win32
