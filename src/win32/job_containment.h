#pragma once

// How the command runner contains the shell when this process already runs inside someone
// else's job (a launcher's, a sandbox's, a service host's). Portable: no system header, so the
// decision is tested natively too.

namespace win32 {

struct OuterJob {
    bool present = false;           // this process runs inside a job
    bool breakaway_allowed = false; // that job lets a child be created outside it
};

// Whether to start the shell again outside the outer job (CREATE_BREAKAWAY_FROM_JOB) once the
// runner's own job could not take it inside. Jobs nest since Windows 8, so the shell is first
// started inside the outer job and stays under its limits; only where nesting is refused, and
// the outer job allows it, does it leave. Elsewhere the flag makes process creation fail.
bool should_retry_breaking_away(bool assigned, OuterJob outer);

enum class Containment {
    own_job, // the runner's job holds the shell and everything it starts
    no_job,  // the shell runs without a job and is ended at the bound itself
    failure, // the runner cannot contain the shell
};

// Where the shell runs once the runner has tried to put it in its own job: refused inside an
// outer job (which may forbid nesting), it still runs, without a job; refused anywhere else, the
// failure stands.
Containment containment_after_assignment(bool assigned, OuterJob outer);

} // namespace win32
