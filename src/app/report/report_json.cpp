#include "report_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

#include "measurement/sync_reasons.h"
#include "measurement/sync_verdict.h"

using nlohmann::ordered_json;

namespace {

template <typename T> ordered_json or_null(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json device_json(const diagnostics::AudioDeviceDetail& d) {
    const bool output = d.flow == diagnostics::AudioDeviceDetail::Flow::output;
    ordered_json row;
    row["id"] = d.id;
    row["name"] = or_null(d.name);
    row["flow"] = output ? "output" : "capture";
    row["default"] = d.is_default;
    row["form_factor"] = d.form_factor ? ordered_json(diagnostics::form_factor_word(*d.form_factor))
                                       : ordered_json(nullptr);
    row["connection"] = diagnostics::connection(d.enumerator, d.form_factor);
    row["sample_rate"] = d.mix_format ? ordered_json(d.mix_format->sample_rate) : nullptr;
    row["channels"] = d.mix_format ? ordered_json(d.mix_format->channels) : nullptr;
    row["bits_per_sample"] = d.mix_format ? ordered_json(d.mix_format->bits_per_sample) : nullptr;
    row["default_period_ms"] = or_null(d.default_period_ms);
    row["minimum_period_ms"] = or_null(d.minimum_period_ms);
    if (output) {
        row["loopback_opens"] = or_null(d.loopback_opens);
        row["stream_latency_ms"] = or_null(d.stream_latency_ms);
        row["buffer_ms"] = or_null(d.buffer_ms);
    }
    return row;
}

// Milliseconds to a tenth and confidences to a hundredth: what a measurement can tell.
double rounded(double value, double steps) {
    return std::round(value * steps) / steps;
}

ordered_json endpoint_json(const diagnostics::AudioEndpointName& endpoint) {
    ordered_json object;
    object["id"] = endpoint.id;
    object["name"] = endpoint.name;
    return object;
}

ordered_json sync_json(const diagnostics::SyncMeasurement& sync) {
    const auto number = [](const std::optional<double>& value, double steps) {
        return value ? ordered_json(rounded(*value, steps)) : ordered_json(nullptr);
    };
    ordered_json object;
    // What it comes to, as the table says it first: one to three lines.
    std::string verdict = diagnostics::sync_verdict(sync);
    if (!verdict.empty() && verdict.back() == '\n') {
        verdict.pop_back();
    }
    object["verdict"] = verdict;
    object["measured_at"] =
        sync.measured_at.empty() ? ordered_json(nullptr) : ordered_json(sync.measured_at);
    object["microphone"] = endpoint_json(sync.microphone);
    object["speakers"] = ordered_json::array();
    for (const diagnostics::SpeakerMeasurement& speaker : sync.speakers) {
        const bool heard = speaker.heard();
        ordered_json row = endpoint_json(speaker.speaker);
        row["status"] = diagnostics::status_key(diagnostics::speaker_status(speaker));
        row["heard"] = heard;
        row["offset_ms"] = number(speaker.offset_ms, 10);
        row["spread_ms"] = heard ? ordered_json(rounded(speaker.timing.spread_ms, 10)) : nullptr;
        row["confidence"] = heard ? ordered_json(rounded(speaker.timing.confidence, 100)) : nullptr;
        row["add_ms"] = number(speaker.add_ms, 10);
        row["drift_ppm"] = number(speaker.drift_ppm, 10);
        const std::optional<std::string> no_drift = diagnostics::drift_reason(speaker);
        row["drift_reason"] = no_drift ? ordered_json(*no_drift) : ordered_json(nullptr);
        row["disturbed"] = speaker.disturbed;
        row["measured_alone"] = speaker.measured_alone;
        row["error"] = speaker.error.empty() ? ordered_json(nullptr) : ordered_json(speaker.error);
        row["unsure"] = diagnostics::speaker_status(speaker) == diagnostics::SpeakerStatus::unsure;
        const std::optional<std::string> reason = diagnostics::speaker_reason(sync, speaker);
        row["reason"] = reason ? ordered_json(*reason) : ordered_json(nullptr);
        object["speakers"].push_back(std::move(row));
    }
    object["earliest_to_latest_ms"] = number(sync.spread_ms, 10);
    // The name this figure had before, kept for one release for the scripts that read it.
    object["spread_ms"] = number(sync.spread_ms, 10);
    object["ten_ms_apart_after_s"] = number(sync.ten_ms_apart_after_s, 1);
    object["ten_ms_apart_at_least_s"] = number(sync.ten_ms_apart_at_least_s, 1);
    return object;
}

// Text from outside (device names) is converted from UTF-16 and valid; should it not be, a
// replacement character stands in rather than the output failing. Every character beyond ASCII
// is written as a \u escape: Windows PowerShell and cmd decode a program's output in the
// console's code page, which would garble UTF-8, while every JSON reader decodes the escapes.
std::string dump(ordered_json object, const DeviceListing* listing, const SyncOutcome* sync) {
    if (listing != nullptr && listing->error.empty()) {
        object["devices"] = ordered_json::array();
        for (const diagnostics::AudioDeviceDetail& device : listing->devices) {
            object["devices"].push_back(device_json(device));
        }
    } else if (listing != nullptr) {
        object["devices"] = nullptr;
        object["devices_error"] = listing->error;
    }
    if (sync != nullptr && sync->measurement) {
        object["sync"] = sync_json(*sync->measurement);
    } else if (sync != nullptr) {
        // Asked for and not made: the run did not do what it was asked, whatever the report.
        object["status"] = "failed";
        object["sync"] = nullptr;
        object["sync_error"] = sync->error;
    }
    return object.dump(2, ' ', true, ordered_json::error_handler_t::replace) + "\n";
}

} // namespace

std::string complete_json(const diagnostics::DiagnosticOutcome& outcome,
                          const DeviceListing* devices, const SyncOutcome* sync) {
    ordered_json object;
    object["status"] = "complete";
    object["version"] = TALVOR_VERSION;
    object["os_info"] = outcome.facts.os_info;
    object["cpu_name"] = outcome.facts.cpu_name;
    object["cpu_score"] = outcome.cpu_score;
    object["default_spk_name"] = outcome.facts.default_spk_name;
    object["loopback"] = outcome.facts.loopback;
    object["speaker_count"] = outcome.facts.speaker_count;
    object["max_safe"] = outcome.forecast.max_safe;
    object["potential_lag"] = outcome.forecast.potential_lag;
    object["tip"] = outcome.tip;
    object["report"] = outcome.report;
    return dump(std::move(object), devices, sync);
}

std::string failed_json(std::string_view description, const DeviceListing* devices,
                        const SyncOutcome* sync) {
    ordered_json object;
    object["status"] = "failed";
    object["version"] = TALVOR_VERSION;
    object["error"] = std::string(description);
    return dump(std::move(object), devices, sync);
}
