/*
 * Decodes, cuts, checks and trims UTF-8. sequence_length judges the lead byte for both the decoder
 * and the validator, which differ on malformed input: decode_utf8_at answers U+FFFD with length 1,
 * so a caller that adds the length moves on by at least one byte, while is_valid_utf8 returns
 * false. trim_white_space decodes at both ends of the text; utf8_prefix just counts bytes that are
 * not continuations.
 */
#include "diagnostics/utf8.h"

#include <cstdint>

namespace diagnostics {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the sequence that a lead byte starts, or 0 for a byte that cannot lead.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they lead nothing.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Stands for a byte that does not start a complete sequence; not white space.
constexpr char32_t not_a_code_point = 0xFFFD;

} // namespace

char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t& length) {
    // pos must be below text.size(): this byte is read unchecked.
    const auto lead = static_cast<unsigned char>(text[pos]);
    length = sequence_length(lead);
    if (length == 1) {
        return lead;
    }
    if (length == 0 || length > text.size() - pos) {
        length = 1;
        return not_a_code_point;
    }
    // The mask keeps the lead's payload bits: for length 3 it is 0x0F, so E2 82 AC gives 0x2, then
    // 0x82, then 0x20AC.
    char32_t value = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!is_continuation(byte)) {
            length = 1;
            return not_a_code_point;
        }
        value = (value << 6) | (byte & 0x3Fu);
    }
    return value;
}

std::string utf8_prefix(std::string_view text, std::size_t max_code_points) {
    std::size_t seen = 0;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (!is_continuation(static_cast<unsigned char>(text[pos]))) {
            // The cut falls before the lead byte of the first code point too many, so the last one
            // kept has its continuation bytes.
            if (seen == max_code_points) {
                return std::string(text.substr(0, pos));
            }
            ++seen;
        }
    }
    return std::string(text);
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        const std::size_t length = sequence_length(lead);
        if (length == 0 || pos + length > bytes.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if (!is_continuation(static_cast<unsigned char>(bytes[pos + i]))) {
                return false;
            }
        }
        // Two-byte forms need no such check, as sequence_length refuses 0xC0 and 0xC1.
        if (length > 2) {
            // The second byte decides overlong forms, surrogates and the U+10FFFF ceiling.
            const auto second = static_cast<unsigned char>(bytes[pos + 1]);
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
                (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
                return false;
            }
        }
        pos += length;
    }
    return true;
}

bool is_unicode_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    std::size_t length = 0;
    while (begin < text.size() && is_unicode_white_space(decode_utf8_at(text, begin, length))) {
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        // Back over at most three continuation bytes to a possible lead, as no sequence is longer
        // than four, and not into what was trimmed at the front.
        while (start > begin && end - start < 4 &&
               is_continuation(static_cast<unsigned char>(text[start]))) {
            --start;
        }
        // The code point must end exactly here; a stray byte is not white space.
        if (!is_unicode_white_space(decode_utf8_at(text, start, length)) || start + length != end) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace diagnostics
