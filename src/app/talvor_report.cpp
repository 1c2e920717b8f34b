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
#include "diagnostics/terminal_text.h"
#include "report_arguments.h"
#include "report_json.h"
#include "win32/failure.h"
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

int run(const ReportRequest& request, StandardOutput& out) {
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
        // JSON escapes every control character itself.
        out.write(outcome ? complete_json(*outcome, listing) : failed_json(error, listing));
        return outcome ? 0 : 1;
    }
    if (outcome) {
        out.write(for_terminal(outcome->report + "\n\n" + outcome->tip + "\n"));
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
    return outcome ? 0 : 1;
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
        out.write(report_usage);
        return out.finish(0);
    case ReportCommand::version:
        out.write("talvor-report " TALVOR_VERSION "\n");
        return out.finish(0);
    case ReportCommand::usage_error:
        break;
    }
    write_text(STD_ERROR_HANDLE, report_usage);
    return 2;
}
