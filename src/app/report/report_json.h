#pragma once

#include <string>
#include <string_view>

#include "device_listing.h"
#include "diagnostics/diagnostic.h"
#include "sync_outcome.h"

// The console companion's --json output: one JSON object per run (docs/json.md).

// {"status": "complete", the run's values...}, with "devices" where a listing is given: its rows,
// or null with "devices_error"; and "sync" where a measurement was asked for: the measurement, or
// null with "sync_error".
std::string complete_json(const diagnostics::DiagnosticOutcome& outcome,
                          const DeviceListing* devices = nullptr,
                          const SyncOutcome* sync = nullptr);
// {"status": "failed", "error": description}, with "devices" and "sync" as above.
std::string failed_json(std::string_view description, const DeviceListing* devices = nullptr,
                        const SyncOutcome* sync = nullptr);
