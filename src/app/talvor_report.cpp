// Console companion of the window: runs the same diagnostic and prints the report and tip, or
// the error line, for scripts and for machines without a display.

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "console_output.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/probes.h"
#include "diagnostics/report.h"
#include "report_arguments.h"
#include "win32/system_library.h"

namespace {

int run_diagnostic() {
    const std::string os_info = diagnostics::get_exact_os();
    try {
        const diagnostics::DiagnosticOutcome outcome = diagnostics::run_diagnostic(os_info);
        write_text(STD_OUTPUT_HANDLE, outcome.report + "\n\n" + outcome.tip + "\n");
        return 0;
    } catch (const std::exception& failure) {
        write_text(STD_ERROR_HANDLE,
                   std::string(diagnostics::error_prefix) + failure.what() + "\n");
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else can load a DLL: none from the download folder.
    win32::load_libraries_from_system_directory_only();
    // No system boxes about missing drives or files: a diagnostic reports its failures itself.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    switch (parse_report_arguments(arguments)) {
    case ReportCommand::run:
        return run_diagnostic();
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
