/*
 * Checks get_exact_os against uname's own answer: the system name, one space, then the release.
 */
#include "diagnostics/probes.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace diagnostics {
namespace {

TEST(GetExactOs, FallsBackToNameAndReleaseWithoutAWindowsVersionRecord) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(get_exact_os(), std::string(names.sysname) + " " + names.release);
}

} // namespace
} // namespace diagnostics
