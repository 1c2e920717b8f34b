#include "diagnostics/name_matching.h"

#include <algorithm>
#include <tuple>

#include "diagnostics/utf8.h"

namespace diagnostics {

namespace {

char32_t lower(char32_t c) {
    const auto between = [c](char32_t first, char32_t last) {
        return c >= first && c <= last;
    };
    if (between(U'A', U'Z') || (between(0xC0, 0xDE) && c != 0xD7) ||
        (between(0x391, 0x3AB) && c != 0x3A2) || between(0x410, 0x42F) || between(0xFF21, 0xFF3A)) {
        return c + 32;
    }
    if (between(0x400, 0x40F)) {
        return c + 80;
    }
    // Latin Extended-A pairs its letters upper then lower, with a few exceptions.
    if (c == 0x130) {
        return U'i';
    }
    if (c == 0x178) {
        return 0xFF;
    }
    if ((between(0x100, 0x12F) || between(0x132, 0x137) || between(0x14A, 0x177) ||
         between(0x460, 0x481) || between(0x48A, 0x4BF)) &&
        c % 2 == 0) {
        return c + 1;
    }
    if ((between(0x139, 0x148) || between(0x179, 0x17E)) && c % 2 == 1) {
        return c + 1;
    }
    switch (c) { // Greek with tonos, and the final sigma as any sigma
    case 0x386:
        return 0x3AC;
    case 0x388:
    case 0x389:
    case 0x38A:
        return c + 37;
    case 0x38C:
        return 0x3CC;
    case 0x38E:
    case 0x38F:
        return c + 63;
    case 0x3C2:
        return 0x3C3;
    default:
        return c;
    }
}

// A name longer than this is compared by its beginning: nobody types more of a device's name.
constexpr std::size_t compared_code_points = 256;

std::u32string folded_prefix(std::string_view utf8) {
    std::u32string text = folded_case(utf8);
    text.resize(std::min(text.size(), compared_code_points));
    return text;
}

// Levenshtein's distance: the fewest code points inserted, removed or replaced.
std::size_t edit_distance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace

std::u32string folded_case(std::string_view utf8) {
    std::u32string text;
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t length = 1;
        const char32_t c = decode_utf8_at(utf8, pos, length);
        // A stray byte keeps its own value, so that two different ones never compare equal.
        text +=
            is_stray_byte(c, length) ? 0x110000 + static_cast<unsigned char>(utf8[pos]) : lower(c);
        pos += length;
    }
    return text;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    return folded_case(a) == folded_case(b);
}

std::vector<std::string> nearest_names(std::string_view typed,
                                       const std::vector<std::string>& names, std::size_t at_most) {
    const std::u32string wanted = folded_prefix(typed);
    if (wanted.empty()) {
        return {};
    }
    // A slip or two in a short name, about one in three letters in a long one.
    const std::size_t slips = std::max<std::size_t>(2, wanted.size() / 3);
    std::vector<std::tuple<int, std::size_t, std::string>> ranked; // kind, distance, name
    for (const std::string& name : names) {
        const std::u32string candidate = folded_prefix(name);
        if (std::ranges::any_of(ranked, [&](const auto& r) { return std::get<2>(r) == name; })) {
            continue;
        }
        if (wanted.size() >= 2 && candidate.find(wanted) != std::u32string::npos) {
            ranked.emplace_back(0, candidate.size() - wanted.size(), name);
        } else if (const std::size_t distance = edit_distance(wanted, candidate);
                   distance <= slips) {
            ranked.emplace_back(1, distance, name);
        }
    }
    std::ranges::stable_sort(ranked, [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::vector<std::string> nearest;
    for (std::size_t i = 0; i < ranked.size() && i < at_most; ++i) {
        nearest.push_back(std::get<2>(ranked[i]));
    }
    return nearest;
}

} // namespace diagnostics
