/*
 * Lists the sync endpoints on a worker thread and posts a message to the window when the result,
 * or the reason for failure, is ready for take(). Only the listing is shared under the mutex; the
 * thread handle and again_ have no lock, so request() and take() belong on one thread.
 */
#include "device_lister.h"

#include <exception>
#include <utility>

#include "measurement/sync_measurement.h"

DeviceLister::DeviceLister(HWND window, UINT listed_message)
    : window_(window), listed_message_(listed_message) {}

DeviceLister::~DeviceLister() {
    // The worker uses this object's members, so it must end before they go.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void DeviceLister::request() {
    // However many requests come during a run, they add one further run, which take() starts.
    if (thread_.joinable()) {
        again_ = true;
        return;
    }
    start();
}

void DeviceLister::start() {
    again_ = false;
    thread_ = std::thread([this] {
        ListedDevices listing;
        try {
            listing.endpoints = diagnostics::list_sync_endpoints();
        } catch (const std::exception& error) {
            listing.failure = std::string("The audio devices could not be listed: ") + error.what();
        }
        {
            const std::lock_guard lock(mutex_);
            listing_ = std::move(listing);
        }
        PostMessageW(window_, listed_message_, 0, 0);
    });
}

std::optional<ListedDevices> DeviceLister::take() {
    std::optional<ListedDevices> listing;
    {
        const std::lock_guard lock(mutex_);
        listing = std::exchange(listing_, std::nullopt);
    }
    // Joining makes the handle free for start(), as assigning to a joinable std::thread ends the
    // process.
    if (listing && thread_.joinable()) {
        thread_.join(); // it has posted: it ends at once
        if (again_) {
            start();
        }
    }
    return listing;
}
