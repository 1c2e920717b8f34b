#include "measurement/sync_endpoints.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "diagnostics/name_matching.h"
#include "diagnostics/utf8.h"
#include "measurement/sync_words.h"

namespace diagnostics {

std::optional<std::vector<AudioEndpointName>>
endpoints_named(const std::vector<AudioEndpointName>& endpoints,
                const std::vector<std::string>& names) {
    std::vector<AudioEndpointName> chosen;
    if (names.empty()) {
        std::ranges::copy_if(
            endpoints, std::back_inserter(chosen),
            [](const AudioEndpointName& endpoint) { return !endpoint.hands_free; });
        return chosen;
    }
    for (const std::string& name : names) {
        // The name as typed where a device has it exactly, else without regard to case.
        const bool exact = std::ranges::any_of(
            endpoints, [&](const AudioEndpointName& endpoint) { return endpoint.name == name; });
        bool found = false;
        for (const AudioEndpointName& endpoint : endpoints) {
            if (exact ? endpoint.name != name : !same_name_ignoring_case(endpoint.name, name)) {
                continue;
            }
            found = true;
            // A device named twice is still measured once.
            if (std::ranges::none_of(chosen, [&](const AudioEndpointName& taken) {
                    return taken.id == endpoint.id;
                })) {
                chosen.push_back(endpoint);
            }
        }
        if (!found) {
            return std::nullopt;
        }
    }
    return chosen;
}

std::string hands_free_left_out(const std::vector<AudioEndpointName>& outputs) {
    std::vector<std::string> names;
    for (const AudioEndpointName& output : outputs) {
        if (output.hands_free) {
            names.push_back(quoted_name(output.name));
        }
    }
    if (names.empty()) {
        return {};
    }
    const std::string listed = listed_names(names);
    if (names.size() == 1) {
        return "Left out " + listed +
               ": a Bluetooth headset's hands-free output, which would switch the headset to a "
               "call's sound while it plays. Name it with --speakers to measure it all the "
               "same.\n";
    }
    return "Left out " + listed +
           ": Bluetooth headsets' hands-free outputs, which would switch each headset to a call's "
           "sound while they play. Name one with --speakers to measure it all the same.\n";
}

namespace {

// A Latin letter without its accent, as names are spelt with or without them.
char32_t without_accent(char32_t letter) {
    static constexpr struct {
        std::u32string_view accented;
        char32_t plain;
    } letters[] = {
        {U"\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5", U'a'},
        {U"\u00E7", U'c'},
        {U"\u00E8\u00E9\u00EA\u00EB", U'e'},
        {U"\u00EC\u00ED\u00EE\u00EF\u0131", U'i'},
        {U"\u00F1", U'n'},
        {U"\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8\u0151", U'o'},
        {U"\u00F9\u00FA\u00FB\u00FC\u0171", U'u'},
        {U"\u015F", U's'},
    };
    for (const auto& [accented, plain] : letters) {
        if (accented.find(letter) != std::u32string_view::npos) {
            return plain;
        }
    }
    return letter;
}

// A name's words, in lower case and without accents: split at white space and ASCII
// punctuation, so that "Stereo-Mix" and "Stereo Mix" have the same words.
std::vector<std::u32string> name_words(std::string_view name) {
    std::vector<std::u32string> words(1);
    for (const char32_t code_point : folded_case(name)) {
        const bool separator = is_unicode_white_space(code_point) ||
                               (code_point < 0x80 && std::ispunct(static_cast<int>(code_point)));
        if (separator) {
            if (!words.back().empty()) {
                words.emplace_back();
            }
        } else {
            words.back() += without_accent(code_point);
        }
    }
    if (words.back().empty()) {
        words.pop_back();
    }
    return words;
}

// Whether some run of the name's words, written together, is `key`'s words written together:
// "Stereomix" and "Stereo Mix" are the same name, "Remix Stereo Mic" is no "Mix Stereo".
bool has_words(const std::vector<std::u32string>& words, std::string_view key) {
    std::u32string wanted;
    for (const std::u32string& word : name_words(key)) {
        wanted += word;
    }
    for (std::size_t first = 0; first < words.size(); ++first) {
        std::u32string joined;
        for (std::size_t last = first; last < words.size() && joined.size() < wanted.size();
             ++last) {
            joined += words[last];
            if (joined == wanted) {
                return true;
            }
        }
    }
    return false;
}

// The names that sound cards and virtual cables give a capture of what the PC plays, as their
// drivers spell them in the languages Windows ships in.
constexpr std::string_view loopback_names[] = {
    "Stereo Mix",        // English, German, Dutch, Swedish, Czech ("Stereomix", "Stereo-Mix")
    "Stereomiks",        // Norwegian, Danish
    "Mixage stéréo",     // French
    "Mezcla estéreo",    // Spanish
    "Mix stereo",        // Italian, Romanian
    "Mixagem estéreo",   // Portuguese (Brazil)
    "Mistura estéreo",   // Portuguese
    "Miks stereo",       // Polish
    "Stereo keverés",    // Hungarian
    "Stereo karışımı",   // Turkish
    "Стерео микшер",     // Russian, Bulgarian
    "Стереомікшер",      // Ukrainian
    "ステレオ ミキサー", // Japanese
    "立体声混音",        // Chinese (simplified)
    "立體聲混音",        // Chinese (traditional)
    "스테레오 믹스",     // Korean
    "What U Hear",       // Creative
    "Wave Out Mix",
    "Loopback", // virtual cables
};

} // namespace

std::optional<std::string> microphone_refusal(const std::string& name, bool bluetooth) {
    if (bluetooth) {
        return quoted_name(name) +
               " is a Bluetooth headset's microphone: opening it switches the headset to its "
               "hands-free mode, which changes what it plays and records.";
    }
    const std::vector<std::u32string> words = name_words(name);
    for (const std::string_view loopback : loopback_names) {
        if (has_words(words, loopback)) {
            return quoted_name(name) +
                   " records what the PC plays, not the room: it would hear only the default "
                   "output, and no speaker through the air.";
        }
    }
    return std::nullopt;
}

} // namespace diagnostics
