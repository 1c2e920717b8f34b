#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "measurement/sync_record.h"

// Plays the identifying chime on each speaker in turn, on a thread of its own, so that the
// person hears which entry is which while the window keeps answering. It posts `playing` (wparam:
// the speaker's index) as each begins and `finished` once all have played, or it was stopped.
// Joined at the latest when it is destroyed.
class IdentifyWorker {
  public:
    IdentifyWorker(HWND window, UINT playing, UINT finished);
    ~IdentifyWorker();
    IdentifyWorker(const IdentifyWorker&) = delete;
    IdentifyWorker& operator=(const IdentifyWorker&) = delete;

    // Starts the chimes; the previous ones must have finished.
    void start(std::vector<diagnostics::AudioEndpointName> speakers);
    // Ends the chime that plays at once and plays no more; returns without waiting.
    void stop() noexcept;
    bool stopped() const noexcept { return stop_; }
    // Once `finished` was posted: joins the thread, and tells the first speaker that could not
    // play, with why; empty where all could.
    std::string take_failure();

  private:
    void play(std::vector<diagnostics::AudioEndpointName> speakers);

    HWND window_;
    UINT playing_;
    UINT finished_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_; // guards failure_
    std::string failure_;
    std::thread thread_;
};
