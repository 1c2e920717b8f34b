#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Device names as people type them: "desk speakers" for "Desk Speakers", and where a name
// matches none, the names it was probably meant to be. Portable; safe on any bytes.

namespace diagnostics {

// The text's code points with upper case made lower, for Latin, Greek and Cyrillic letters and
// fullwidth Latin ones (the scripts whose letters come in simple pairs). Other code points,
// and bytes that are no UTF-8, stay as they are.
std::u32string folded_case(std::string_view utf8);

bool same_name_ignoring_case(std::string_view a, std::string_view b);

// Of `names`, at most `at_most` that `typed` was probably meant to be, nearest first: names that
// hold it (without regard to case), then names a few typing slips away from it.
std::vector<std::string> nearest_names(std::string_view typed,
                                       const std::vector<std::string>& names,
                                       std::size_t at_most = 3);

} // namespace diagnostics
