#pragma once

#include <functional>
#include <memory>

// Hears of audio endpoints that come and go: a device plugged in or out, turned on or off, or a
// new default. `changed` is called on a thread of the system's, and must only hand the news on
// (post a message) and return.

namespace diagnostics {

class EndpointWatch {
  public:
    // Throws where the system cannot watch; the caller then lists the devices when it can.
    explicit EndpointWatch(std::function<void()> changed);
    ~EndpointWatch();
    EndpointWatch(const EndpointWatch&) = delete;
    EndpointWatch& operator=(const EndpointWatch&) = delete;

  private:
    struct Registration;
    std::unique_ptr<Registration> registration_;
};

} // namespace diagnostics
