#include "win32/job_containment.h"

#include <gtest/gtest.h>

namespace win32 {
namespace {

// Launchers and sandboxes run programs inside jobs of their own; the processor query must still
// run there, contained where the outer job lets it be.
TEST(JobContainment, TheQueryRunsInsideAnyOuterJob) {
    struct Case {
        const char* situation;
        OuterJob outer;
        bool assigned;
        bool break_away;
        Containment containment;
    };
    const Case cases[] = {
        {"no outer job", {false, false}, true, false, Containment::own_job},
        {"no outer job, our job refused", {false, false}, false, false, Containment::failure},
        {"outer job allowing nesting", {true, false}, true, false, Containment::own_job},
        {"outer job refusing nesting and breakaway",
         {true, false},
         false,
         false,
         Containment::no_job},
        {"outer job allowing breakaway", {true, true}, true, true, Containment::own_job},
        {"outer job allowing breakaway, our job refused",
         {true, true},
         false,
         true,
         Containment::no_job},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(should_break_away(c.outer), c.break_away) << c.situation;
        EXPECT_EQ(containment_after_assignment(c.assigned, c.outer), c.containment) << c.situation;
    }
}

} // namespace
} // namespace win32
