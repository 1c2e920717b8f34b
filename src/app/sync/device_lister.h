#pragma once

#include <windows.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "measurement/sync_record.h"

// Lists the audio devices on a thread of its own and posts a message when it has: enumerating
// endpoints loads the audio stack and asks every driver (Bluetooth ones take their time), and the
// window shows and answers meanwhile. Joined at the latest when it is destroyed.

struct ListedDevices {
    diagnostics::SyncEndpoints endpoints;
    std::string failure; // why they could not be listed; empty where they were
};

class DeviceLister {
  public:
    DeviceLister(HWND window, UINT listed_message);
    ~DeviceLister();
    DeviceLister(const DeviceLister&) = delete;
    DeviceLister& operator=(const DeviceLister&) = delete;

    // Starts a listing; where one is under way, another follows it once it is taken.
    void request();
    // The listing that `listed_message` announced; none where it was taken already. Starts the
    // one asked for meanwhile.
    std::optional<ListedDevices> take();

  private:
    void start();

    HWND window_;
    UINT listed_message_;
    std::mutex mutex_; // guards listing_
    std::optional<ListedDevices> listing_;
    bool again_ = false; // asked for while one was under way
    std::thread thread_;
};
