#include "win32/job_containment.h"

#include <gtest/gtest.h>

namespace win32 {
namespace {

// Launchers and sandboxes run programs inside jobs of their own; the processor query must still
// run there, in a job nested inside theirs where it can, so that their limits hold.
TEST(JobContainment, TheQueryRunsInsideAnyOuterJob) {
    struct Case {
        const char* situation;
        OuterJob outer;
        bool nested;        // our job took the shell inside the outer job
        bool breaks_away;   // so the shell is started again outside it
        bool taken_outside; // our job took the shell that broke away
        Containment containment;
    };
    const Case cases[] = {
        {"no outer job", {false, false}, true, false, false, Containment::own_job},
        {"no outer job, our job refused",
         {false, false},
         false,
         false,
         false,
         Containment::failure},
        {"outer job allowing nesting", {true, false}, true, false, false, Containment::own_job},
        {"outer job refusing nesting and breakaway",
         {true, false},
         false,
         false,
         false,
         Containment::no_job},
        {"outer job allowing nesting and breakaway",
         {true, true},
         true,
         false,
         false,
         Containment::own_job},
        {"outer job refusing nesting, allowing breakaway",
         {true, true},
         false,
         true,
         true,
         Containment::own_job},
        {"outer job allowing breakaway, our job refused outside too",
         {true, true},
         false,
         true,
         false,
         Containment::no_job},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(should_retry_breaking_away(c.nested, c.outer), c.breaks_away) << c.situation;
        const bool assigned = c.breaks_away ? c.taken_outside : c.nested;
        EXPECT_EQ(containment_after_assignment(assigned, c.outer), c.containment) << c.situation;
    }
}

} // namespace
} // namespace win32
