/*
 * Runs one measurement at a time on a worker thread and hands its progress and result to the
 * window's thread through fields under one mutex. Each is stored first and announced by a posted
 * message afterwards, so the reader finds it in place. One stop flag serves both the measurement
 * and the machine's report that follows it.
 */
#include "measurement_worker.h"

#include <exception>
#include <utility>

#include "diagnostics/probes.h"

MeasurementWorker::MeasurementWorker(HWND window, WorkerMessages messages)
    : window_(window), messages_(messages) {}

MeasurementWorker::~MeasurementWorker() {
    // The flag goes up before the join; otherwise the destructor would sit through the rest of the
    // measurement.
    stop();
    wait();
}

void MeasurementWorker::start(std::vector<diagnostics::AudioEndpointName> speakers,
                              diagnostics::AudioEndpointName microphone) {
    wait();
    stop_ = false;
    progress_posted_ = false;
    {
        const std::lock_guard lock(mutex_);
        progress_ = {};
        result_ = {};
    }
    thread_ =
        std::thread(&MeasurementWorker::measure, this, std::move(speakers), std::move(microphone));
}

void MeasurementWorker::stop() noexcept {
    stop_ = true;
}

void MeasurementWorker::wait() noexcept {
    if (thread_.joinable()) {
        thread_.join();
    }
}

diagnostics::SyncProgress MeasurementWorker::progress() {
    const std::lock_guard lock(mutex_);
    // Cleared under the lock that guards progress_: a report stored after this read finds the flag
    // down and posts again, so the last one is not lost.
    progress_posted_ = false;
    return progress_;
}

MeasurementResult MeasurementWorker::take_result() {
    wait();
    const std::lock_guard lock(mutex_);
    return std::move(result_);
}

void MeasurementWorker::measure(std::vector<diagnostics::AudioEndpointName> speakers,
                                diagnostics::AudioEndpointName microphone) {
    MeasurementResult result;
    try {
        diagnostics::SyncCallbacks callbacks;
        callbacks.announce = [this] {
            PostMessageW(window_, messages_.announced, 0, 0);
        };
        callbacks.progress = [this](const diagnostics::SyncProgress& progress) {
            {
                const std::lock_guard lock(mutex_);
                progress_ = progress;
            }
            // One message at a time: a window held up a moment reads the latest at once.
            if (!progress_posted_.exchange(true)) {
                PostMessageW(window_, messages_.progress, 0, 0);
            }
        };
        callbacks.stop = &stop_;
        result.measurement = diagnostics::measure_sync(speakers, microphone, callbacks);
    } catch (const std::exception& failure) {
        result.error = failure.what();
    } catch (...) {
        result.error = "The measurement stopped on an unexpected failure.";
    }
    // A stop that arrives just as the measuring ends discards the figures too, and then no report
    // is read.
    if (stop_) {
        result.measurement.reset();
        result.stopped = true;
    }
    // The machine's report goes with the figures into the saved JSON, as the console writes it.
    // Its processor query may take half a minute on a cold PC: Stop ends it, and the figures are
    // kept without it.
    if (result.measurement) {
        PostMessageW(window_, messages_.reporting, 0, 0);
        try {
            result.diagnostic = diagnostics::run_diagnostic(diagnostics::get_exact_os(), &stop_);
        } catch (const std::exception& failure) {
            result.diagnostic_error = failure.what();
        } catch (...) {
            result.diagnostic_error = "The analysis stopped on an unexpected failure.";
        }
        // A stop from here on leaves stopped false, since the figures stand. A report that was
        // completed in spite of a late stop does not count as skipped.
        result.report_skipped = stop_ && !result.diagnostic;
    }
    {
        const std::lock_guard lock(mutex_);
        result_ = std::move(result);
    }
    PostMessageW(window_, messages_.finished, 0, 0);
}
