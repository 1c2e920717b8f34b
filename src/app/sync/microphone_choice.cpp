/*
 * Tries the IDs in order of preference and returns the index of the first match. With captures A
 * (refused), B and C, nothing chosen before, A remembered and C the default, the result is 2: A is
 * passed over for its refusal.
 */
#include "microphone_choice.h"

std::optional<std::size_t>
choose_microphone(const std::vector<diagnostics::AudioEndpointName>& captures,
                  std::string_view chosen_before, std::string_view remembered,
                  std::string_view default_capture) {
    // The first capture with this ID; only_fit also demands an empty refusal.
    const auto find = [&](std::string_view id, bool only_fit) -> std::optional<std::size_t> {
        if (id.empty()) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < captures.size(); ++i) {
            if (captures[i].id == id && (!only_fit || captures[i].refusal.empty())) {
                return i;
            }
        }
        return std::nullopt;
    };
    if (const std::optional<std::size_t> before = find(chosen_before, false)) {
        return before;
    }
    for (const std::string_view id : {remembered, default_capture}) {
        if (const std::optional<std::size_t> found = find(id, true)) {
            return found;
        }
    }
    for (std::size_t i = 0; i < captures.size(); ++i) {
        if (captures[i].refusal.empty()) {
            return i;
        }
    }
    return std::nullopt;
}
