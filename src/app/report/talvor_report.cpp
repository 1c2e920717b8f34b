// Console companion of the window: runs the same diagnostic and prints the report and tip, or
// the error line, for scripts and for machines without a display. --devices adds every audio
// endpoint in detail; --measure-sync measures when each speaker is heard through the microphone;
// --json prints one JSON object instead of the text.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_output.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/name_matching.h"
#include "diagnostics/probes.h"
#include "diagnostics/probe_error.h"
#include "diagnostics/report.h"
#include "diagnostics/terminal_text.h"
#include "measurement/sync_endpoints.h"
#include "measurement/sync_measurement.h"
#include "measurement/sync_reasons.h"
#include "measurement/sync_table.h"
#include "measurement/sync_words.h"
#include "report_arguments.h"
#include "report_json.h"
#include "win32/failure.h"
#include "win32/owners.h"
#include "win32/system_library.h"
#include "win32/wide_text.h"

namespace {

using diagnostics::escape_terminal_controls;
using diagnostics::LineFeeds;

// Standard output, where the report goes: after the first write that fails nothing more is tried,
// and the run ends with exit status 1 and the reason on standard error.
class StandardOutput {
  public:
    void write(std::string_view utf8) {
        if (error_ == ERROR_SUCCESS && !write_text(STD_OUTPUT_HANDLE, utf8)) {
            const DWORD error = GetLastError();
            error_ = error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error;
        }
    }

    // The exit status: status as it was, or 1 when the output was lost.
    int finish(int status) const {
        if (error_ == ERROR_SUCCESS) {
            return status;
        }
        write_text(STD_ERROR_HANDLE, win32::describe_failure("Could not write to standard output",
                                                             HRESULT_FROM_WIN32(error_)) +
                                         "\n");
        return 1;
    }

  private:
    DWORD error_ = ERROR_SUCCESS;
};

// Outside text on its way to the terminal: no control character reaches it raw.
std::string for_terminal(std::string_view text, LineFeeds line_feeds = LineFeeds::keep) {
    return escape_terminal_controls(text, line_feeds);
}

DeviceListing survey_devices() {
    DeviceListing survey;
    try {
        survey.devices = diagnostics::survey_audio_devices();
    } catch (const std::exception& failure) {
        survey.error = failure.what();
    }
    return survey;
}

// Set by Ctrl+C, Ctrl+Break or the console closing: the measurement ends every stream at once.
std::atomic<bool> stop_requested{false};
win32::UniqueHandle measurement_ended; // signalled once no stream of the measurement is left

BOOL WINAPI on_console_event(DWORD) {
    stop_requested = true;
    // For a closing console Windows ends the process when this returns, and at the latest 5 s
    // after the event: the streams end first, which takes a poll period or two, and the
    // handler returns well within that time whatever happens.
    if (measurement_ended) {
        WaitForSingleObject(measurement_ended.get(), 2000);
    }
    return TRUE;
}

std::string quoted_names(const std::vector<diagnostics::AudioEndpointName>& endpoints) {
    std::string names;
    for (const diagnostics::AudioEndpointName& endpoint : endpoints) {
        names += (names.empty() ? "" : ", ") + diagnostics::quoted_name(endpoint.name);
    }
    return names.empty() ? "none" : names;
}

// What the measurement plays on and listens with, or the exit status where the names given do
// not name active devices (2) or there is nothing to listen with (1).
struct SyncSetup {
    std::vector<diagnostics::AudioEndpointName> speakers;
    diagnostics::AudioEndpointName microphone;
};

// `name` matched no active device of `kind`: says so, with the names it was probably meant to
// be and every active one.
void no_device_named(std::string_view name, std::string_view kind,
                     const std::vector<diagnostics::AudioEndpointName>& endpoints) {
    std::vector<std::string> names;
    for (const diagnostics::AudioEndpointName& endpoint : endpoints) {
        names.push_back(endpoint.name);
    }
    const std::vector<std::string> meant = diagnostics::nearest_names(name, names);
    std::string suggestion;
    for (std::size_t i = 0; i < meant.size(); ++i) {
        suggestion += (i == 0                  ? " Did you mean "
                       : i + 1 == meant.size() ? " or "
                                               : ", ") +
                      diagnostics::quoted_name(meant[i]);
    }
    write_text(STD_ERROR_HANDLE, "talvor-report: no active " + std::string(kind) + " is named " +
                                     diagnostics::quoted_name(name) + "." +
                                     (suggestion.empty() ? "" : suggestion + "?") + " The active " +
                                     std::string(kind) + "s are: " + quoted_names(endpoints) +
                                     ".\n");
}

int prepare_sync(const ReportRequest& request, SyncSetup& setup) {
    diagnostics::SyncEndpoints endpoints;
    try {
        endpoints = diagnostics::list_sync_endpoints();
    } catch (const std::exception& failure) {
        write_text(STD_ERROR_HANDLE, "The audio devices could not be listed for the measurement: " +
                                         for_terminal(failure.what(), LineFeeds::escape) + "\n");
        return 1;
    }
    std::vector<std::string> names;
    for (const SpeakerList& list : request.speakers) {
        // A device whose own name holds commas is named by the whole argument.
        if (diagnostics::endpoints_named(endpoints.outputs, {list.whole})) {
            names.push_back(list.whole);
        } else {
            names.insert(names.end(), list.names.begin(), list.names.end());
        }
    }
    for (const std::string& name : names) {
        if (!diagnostics::endpoints_named(endpoints.outputs, {name})) {
            no_device_named(name, "output", endpoints.outputs);
            return 2;
        }
    }
    setup.speakers = *diagnostics::endpoints_named(endpoints.outputs, names);
    if (request.microphone) {
        const auto named = diagnostics::endpoints_named(endpoints.captures, {*request.microphone});
        if (!named) {
            no_device_named(*request.microphone, "capture device", endpoints.captures);
            return 2;
        }
        setup.microphone = named->front();
    } else if (endpoints.default_capture) {
        setup.microphone = *endpoints.default_capture;
    } else {
        write_text(STD_ERROR_HANDLE,
                   "No microphone or other capture device was found, so no speaker can be heard. "
                   "Plug in or turn on a microphone (Settings > System > Sound, Input), then "
                   "measure again.\n");
        return 1;
    }
    if (names.empty()) {
        write_text(
            STD_ERROR_HANDLE,
            for_terminal(diagnostics::hands_free_left_out(endpoints.outputs), LineFeeds::keep));
    }
    if (setup.speakers.empty()) {
        write_text(STD_ERROR_HANDLE, "No active output device was found to measure. Plug in or "
                                     "turn on a speaker (Settings > System > Sound, Output), then "
                                     "measure again.\n");
        return 1;
    }
    return 0;
}

// Plays and listens; without a measurement (the reason on standard error too) where it could not
// or was stopped.
SyncOutcome measure(const SyncSetup& setup) {
    measurement_ended = win32::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    SetConsoleCtrlHandler(on_console_event, TRUE);
    SyncOutcome outcome;
    try {
        // Refused before any sound, with the console's own way to choose another.
        if (!setup.microphone.refusal.empty()) {
            throw diagnostics::ProbeError(setup.microphone.refusal +
                                          " Name another microphone with --microphone.");
        }
        diagnostics::SyncCallbacks callbacks;
        callbacks.announce = [&] {
            write_text(STD_ERROR_HANDLE, diagnostics::sync_announcement(setup.speakers.size(),
                                                                        setup.microphone.name));
        };
        callbacks.stop = &stop_requested;
        outcome.measurement =
            diagnostics::measure_sync(setup.speakers, setup.microphone, callbacks);
    } catch (const std::exception& failure) {
        outcome.error = std::string("The measurement failed: ") + failure.what();
        if (std::string_view(failure.what()) == diagnostics::microphone_privacy_hint) {
            outcome.error +=
                std::string(" The page opens with: start ") + diagnostics::microphone_privacy_page;
        }
    }
    SetEvent(measurement_ended.get());
    if (stop_requested) {
        outcome.measurement.reset();
        outcome.error = "The measurement was stopped before it finished, so there are no "
                        "figures; nothing is left playing. Run it again to measure.";
    }
    if (!outcome.measurement) {
        write_text(STD_ERROR_HANDLE, for_terminal(outcome.error, LineFeeds::escape) + "\n");
    }
    return outcome;
}

// Above the machine's report where the speakers were measured.
constexpr const char* forecast_label =
    "The machine, and its forecast: an estimate from the number of outputs, made without "
    "listening. The measurement above is what the speakers do.\n\n";

bool every_speaker_heard(const diagnostics::SyncMeasurement& measurement) {
    return std::ranges::all_of(measurement.speakers, &diagnostics::SpeakerMeasurement::heard);
}

int run(const ReportRequest& request, StandardOutput& out) {
    // Names that name no active device are found before anything runs or plays.
    SyncSetup setup;
    if (request.measure_sync) {
        if (const int status = prepare_sync(request, setup); status != 0) {
            return status;
        }
    }
    const std::string os_info = diagnostics::get_exact_os();
    std::optional<diagnostics::DiagnosticOutcome> outcome;
    std::string error;
    try {
        outcome = diagnostics::run_diagnostic(os_info);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // The devices' detail is gathered on its own: only the report's facts decide the run.
    const std::optional<DeviceListing> devices =
        request.devices ? std::optional<DeviceListing>(survey_devices()) : std::nullopt;
    std::optional<SyncOutcome> measured;
    if (request.measure_sync) {
        measured = measure(setup);
        if (!measured->measurement && !request.json) {
            return 1; // the reason is on standard error
        }
    }
    const diagnostics::SyncMeasurement* sync =
        measured && measured->measurement ? &*measured->measurement : nullptr;
    const bool all_heard = !measured || (sync != nullptr && every_speaker_heard(*sync));
    const int status = outcome && all_heard ? 0 : 1;

    if (request.json) {
        const DeviceListing* listing = devices ? &*devices : nullptr;
        const SyncOutcome* sync_outcome = measured ? &*measured : nullptr;
        // JSON escapes every control character itself.
        out.write(outcome ? complete_json(*outcome, listing, sync_outcome)
                          : failed_json(error, listing, sync_outcome));
        return status;
    }
    // Measured, the speakers come first; the machine's report follows, its forecast named as
    // one, so that a screen does not give two answers side by side.
    if (sync != nullptr) {
        out.write(diagnostics::sync_table(*sync));
        if (outcome) {
            out.write("\n");
        }
    }
    if (outcome) {
        out.write(for_terminal((sync != nullptr ? std::string(forecast_label) : std::string()) +
                               outcome->report + "\n\n" + outcome->tip + "\n"));
    } else {
        write_text(STD_ERROR_HANDLE, std::string(diagnostics::error_prefix) +
                                         for_terminal(error, LineFeeds::escape) + "\n");
    }
    if (devices) {
        if (devices->error.empty()) {
            out.write("\n");
            out.write(diagnostics::device_table(devices->devices));
        } else {
            write_text(STD_ERROR_HANDLE, "The audio devices could not be listed: " +
                                             for_terminal(devices->error, LineFeeds::escape) +
                                             "\n");
        }
    }
    return status;
}

} // namespace

// wmain: the arguments as the user typed them. Read in the ANSI code page, look-alikes such as
// "－－json" would become options through its best-fit mapping.
int wmain(int argc, wchar_t** argv) {
    // Before anything else can load a DLL: none from the download folder.
    win32::load_libraries_from_system_directory_only();
    // No system boxes about missing drives or files: a diagnostic reports its failures itself.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    std::vector<std::string> utf8_arguments;
    for (int i = 1; i < argc; ++i) {
        utf8_arguments.push_back(win32::to_utf8(argv[i]));
    }
    const std::vector<std::string_view> arguments(utf8_arguments.begin(), utf8_arguments.end());
    const ReportRequest request = parse_report_arguments(arguments);
    StandardOutput out;
    switch (request.command) {
    case ReportCommand::run:
        return out.finish(run(request, out));
    case ReportCommand::help:
        out.write(report_usage());
        return out.finish(0);
    case ReportCommand::version:
        out.write("talvor-report " TALVOR_VERSION "\n");
        return out.finish(0);
    case ReportCommand::usage_error:
        break;
    }
    // What is wrong, in one line, and where to read more: the whole help would hide it.
    write_text(STD_ERROR_HANDLE,
               "talvor-report: " + for_terminal(request.problem, LineFeeds::escape) + "\n" +
                   std::string(try_help));
    return 2;
}
