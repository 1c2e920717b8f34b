/*
 * Decides the shell's containment from two facts alone: whether the runner's job took it, and what
 * the outer job permits.
 */
#include "win32/job_containment.h"

namespace win32 {

bool should_retry_breaking_away(bool assigned, OuterJob outer) {
    return !assigned && outer.present && outer.breakaway_allowed;
}

Containment containment_after_assignment(bool assigned, OuterJob outer) {
    if (assigned) {
        return Containment::own_job;
    }
    return outer.present ? Containment::no_job : Containment::failure;
}

} // namespace win32
