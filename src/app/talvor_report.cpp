// Console companion of the window: runs the same diagnostic and prints the report and tip, or
// the error line, for scripts and for machines without a display. --devices adds every audio
// endpoint in detail; --json prints one JSON object instead of the text.

#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_output.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/probes.h"
#include "diagnostics/report.h"
#include "report_arguments.h"
#include "report_json.h"
#include "win32/system_library.h"

namespace {

DeviceListing survey_devices() {
    DeviceListing survey;
    try {
        survey.devices = diagnostics::survey_audio_devices();
    } catch (const std::exception& failure) {
        survey.error = failure.what();
    }
    return survey;
}

int run(const ReportRequest& request) {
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

    if (request.json) {
        const DeviceListing* listing = devices ? &*devices : nullptr;
        write_text(STD_OUTPUT_HANDLE,
                   outcome ? complete_json(*outcome, listing) : failed_json(error, listing));
        return outcome ? 0 : 1;
    }
    if (outcome) {
        write_text(STD_OUTPUT_HANDLE, outcome->report + "\n\n" + outcome->tip + "\n");
    } else {
        write_text(STD_ERROR_HANDLE, std::string(diagnostics::error_prefix) + error + "\n");
    }
    if (devices) {
        if (devices->error.empty()) {
            write_text(STD_OUTPUT_HANDLE, "\n");
            write_text(STD_OUTPUT_HANDLE, diagnostics::device_table(devices->devices));
        } else {
            write_text(STD_ERROR_HANDLE,
                       "The audio devices could not be listed: " + devices->error + "\n");
        }
    }
    return outcome ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else can load a DLL: none from the download folder.
    win32::load_libraries_from_system_directory_only();
    // No system boxes about missing drives or files: a diagnostic reports its failures itself.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ReportRequest request = parse_report_arguments(arguments);
    switch (request.command) {
    case ReportCommand::run:
        return run(request);
    case ReportCommand::help:
        write_text(STD_OUTPUT_HANDLE, report_usage);
        return 0;
    case ReportCommand::version:
        write_text(STD_OUTPUT_HANDLE, "talvor-report " TALVOR_VERSION "\n");
        return 0;
    case ReportCommand::usage_error:
        break;
    }
    write_text(STD_ERROR_HANDLE, report_usage);
    return 2;
}
