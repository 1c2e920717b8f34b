#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "diagnostics/audio_device_details.h"
#include "diagnostics/machine_facts.h"
#include "diagnostics/probe_error.h"

// The probes. A probe fails with an exception whose what() is a sentence for the user:
// ProbeError for what it finds wrong itself, win32::Failure for a failed system call, with the
// system's description.

namespace diagnostics {

// How long the processor query may take before it and every process it started are ended.
inline constexpr std::chrono::milliseconds processor_query_time_limit = std::chrono::seconds(30);

// How much the processor query may print before it is ended: a processor name is a few dozen
// bytes, and a runaway command must not fill the memory.
inline constexpr std::size_t processor_query_output_limit = 64 * 1024;

// The operating system as "Windows <version> (Build <n>)", or the system's name and release where
// no Windows version record can be had. Never throws.
std::string get_exact_os();

// The processor name as the system's PowerShell reports it. Where `cancel` is given, setting it
// ends the query within moments, and it throws ProbeError (processor_query_cancelled).
std::string get_cpu_name();
std::string get_cpu_name(std::chrono::milliseconds time_limit,
                         const std::atomic<bool>* cancel = nullptr);
inline constexpr const char* processor_query_cancelled =
    "Stopped before the processor query had answered.";

// The default output device's name, whether a loopback capture device exists and how many
// output devices count as speakers.
AudioSurvey survey_audio();

// Every active output and capture endpoint in detail, in the order of order_devices. Fails only
// when the devices cannot be listed; a detail that cannot be read stays empty.
std::vector<AudioDeviceDetail> survey_audio_devices();

} // namespace diagnostics
