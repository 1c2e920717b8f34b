#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "measurement/sync_measurement.h"

// The measurement on a thread of its own, so that the window keeps answering: it tells the
// window of the first sound, of its progress and of its end by posted messages, and stops when
// asked. Joined at the latest when it is destroyed.

// What a measurement came to: figures, or why there are none (stopped, or a failure); and the
// machine's report for the JSON, where the measurement finished.
struct MeasurementResult {
    std::optional<diagnostics::SyncMeasurement> measurement;
    std::string error; // the sentence for the window where there are no figures
    bool stopped = false;
    std::optional<diagnostics::DiagnosticOutcome> diagnostic;
    std::string diagnostic_error;
    bool report_skipped = false; // stopped while the machine's report was read, figures kept
};

// The messages posted to the window: wparam and lparam are unused.
struct WorkerMessages {
    UINT announced; // the first sound is about to play
    UINT progress;  // progress() has news
    UINT reporting; // the figures are made; the machine's report is being read
    UINT finished;  // take_result() has the result
};

class MeasurementWorker {
  public:
    MeasurementWorker(HWND window, WorkerMessages messages);
    ~MeasurementWorker();
    MeasurementWorker(const MeasurementWorker&) = delete;
    MeasurementWorker& operator=(const MeasurementWorker&) = delete;

    // Starts measuring; the previous measurement must have finished.
    void start(std::vector<diagnostics::AudioEndpointName> speakers,
               diagnostics::AudioEndpointName microphone);
    // Asks the measurement to end every stream at once; returns without waiting.
    void stop() noexcept;
    // Waits for the thread to end, where one ran.
    void wait() noexcept;
    bool running() const noexcept { return thread_.joinable(); }

    // The latest progress; marks it read, so that the next is posted again.
    diagnostics::SyncProgress progress();
    // The result, once `finished` was posted; joins the thread.
    MeasurementResult take_result();

  private:
    void measure(std::vector<diagnostics::AudioEndpointName> speakers,
                 diagnostics::AudioEndpointName microphone);

    HWND window_;
    WorkerMessages messages_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_; // guards progress_ and result_
    diagnostics::SyncProgress progress_;
    std::atomic<bool> progress_posted_{false};
    MeasurementResult result_;
    std::thread thread_;
};
