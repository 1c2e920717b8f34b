/*
 * Pins the wording of system descriptions from version numbers and names passed in directly, so
 * the cases do not depend on the machine running them.
 */
#include "diagnostics/os_version.h"

#include <gtest/gtest.h>

namespace diagnostics {
namespace {

TEST(DescribeWindowsVersion, Build22000OfVersion10IsWindows11) {
    struct Case {
        std::uint32_t major;
        std::uint32_t build;
        const char* text;
    };
    // 21999 and 22000 straddle the boundary, and the largest 32-bit build must print unsigned, not
    // as -1.
    const Case cases[] = {
        {10, 22000, "Windows 11 (Build 22000)"},
        {10, 21999, "Windows 10 (Build 21999)"},
        {10, 26100, "Windows 11 (Build 26100)"},
        {10, 19045, "Windows 10 (Build 19045)"},
        {6, 7601, "Windows 6 (Build 7601)"},
        {6, 22000, "Windows 6 (Build 22000)"}, // only version 10 is promoted
        {11, 30000, "Windows 11 (Build 30000)"},
        {5, 0, "Windows 5 (Build 0)"},
        {10, 4294967295u, "Windows 11 (Build 4294967295)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe_windows_version(c.major, c.build), c.text);
    }
}

TEST(DescribeSystem, NameSpaceRelease) {
    EXPECT_EQ(describe_system("Linux", "6.1.0-18-amd64"), "Linux 6.1.0-18-amd64");
    // An empty release still leaves the separating space at the end.
    EXPECT_EQ(describe_system("Darwin", ""), "Darwin ");
}

} // namespace
} // namespace diagnostics
