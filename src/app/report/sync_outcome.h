#pragma once

#include <optional>
#include <string>

#include "measurement/sync_record.h"

// What the console companion's --measure-sync came to: the measurement, or why there is none
// (stopped by the user, or the microphone could not record).
struct SyncOutcome {
    std::optional<diagnostics::SyncMeasurement> measurement;
    std::string error;
};
