/*
 * Plays chimes one after another on a worker thread. The window's thread calls start, stop and
 * take_failure; play alone runs on the worker, checks stop_ between the sounds and hands it to the
 * one playing, and leaves the first failure's text in failure_ under the mutex.
 */
#include "identify_worker.h"

#include <exception>
#include <utility>

#include "measurement/sync_measurement.h"

namespace {

// Between two speakers, so that the person tells one chime from the next.
constexpr DWORD pause_ms = 400;

} // namespace

IdentifyWorker::IdentifyWorker(HWND window, UINT playing, UINT finished)
    : window_(window), playing_(playing), finished_(finished) {}

IdentifyWorker::~IdentifyWorker() {
    stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void IdentifyWorker::start(std::vector<diagnostics::AudioEndpointName> speakers) {
    if (thread_.joinable()) {
        thread_.join();
    }
    // Cleared only after the join: an earlier run still reads it, and would go on if it were
    // cleared sooner.
    stop_ = false;
    {
        const std::lock_guard lock(mutex_);
        failure_.clear();
    }
    thread_ = std::thread(&IdentifyWorker::play, this, std::move(speakers));
}

void IdentifyWorker::stop() noexcept {
    stop_ = true;
}

std::string IdentifyWorker::take_failure() {
    if (thread_.joinable()) {
        thread_.join();
    }
    const std::lock_guard lock(mutex_);
    return std::move(failure_);
}

void IdentifyWorker::play(std::vector<diagnostics::AudioEndpointName> speakers) {
    for (std::size_t i = 0; i < speakers.size() && !stop_; ++i) {
        if (i > 0) {
            // Sleeps in steps of 10 ms, so that a stop is noticed after one step and not after the
            // whole 400 ms.
            for (DWORD waited = 0; waited < pause_ms && !stop_; waited += 10) {
                Sleep(10);
            }
            if (stop_) {
                break;
            }
        }
        PostMessageW(window_, playing_, i, 0);
        try {
            diagnostics::play_identify_sound(speakers[i], &stop_);
        } catch (const std::exception& failure) {
            // The others still play: the person learns which ones can.
            const std::lock_guard lock(mutex_);
            if (failure_.empty()) {
                failure_ = failure.what();
            }
        }
    }
    // Reached after a stop or a failure too, so the window hears of the end either way.
    PostMessageW(window_, finished_, 0, 0);
}
