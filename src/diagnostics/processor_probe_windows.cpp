/*
 * Asks PowerShell for the processor's name through the command shell and turns each way the query
 * can fail into a ProbeError with its own sentence. Only output from a run that passes all the
 * checks reaches processor_name_from_output, which may still reject it.
 */
#include "diagnostics/probes.h"

#include "diagnostics/processor_name.h"
#include "win32/shell_command.h"
#include "win32/wide_text.h"

namespace diagnostics {

using win32::run_shell_command;
using win32::ShellResult;
using win32::to_wide;

namespace {

std::string describe_duration(std::chrono::milliseconds duration) {
    // Whole seconds are shown as such: 30000 gives "30 s", while 1500 stays "1500 ms".
    if (duration.count() % 1000 == 0) {
        return std::to_string(duration.count() / 1000) + " s";
    }
    return std::to_string(duration.count()) + " ms";
}

} // namespace

std::string get_cpu_name() {
    return get_cpu_name(processor_query_time_limit);
}

std::string get_cpu_name(std::chrono::milliseconds time_limit, const std::atomic<bool>* cancel) {
    const ShellResult result = run_shell_command(to_wide(processor_query), time_limit,
                                                 processor_query_output_limit, cancel);
    // The order decides which cause is reported: cancellation comes before overflow and timeout,
    // and the exit code counts only when none of these flags is set.
    if (result.cancelled) {
        throw ProbeError(processor_query_cancelled);
    }
    if (result.overflowed) {
        throw ProbeError("The processor query printed more than " +
                         std::to_string(processor_query_output_limit / 1024) +
                         " KiB, far more than a processor name, and was ended.");
    }
    if (result.timed_out) {
        throw ProbeError("The processor query timed out after " + describe_duration(time_limit) +
                         ".");
    }
    if (result.exit_code != 0) {
        throw ProbeError(describe_query_exit_status(result.exit_code));
    }
    return processor_name_from_output(result.output);
}

} // namespace diagnostics
