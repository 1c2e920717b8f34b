/*
 * Keeps the choices as three values under one key of the current user's registry, converting
 * between the program's UTF-8 and the registry's wide text. The registry functions are looked up
 * at run time; where one is missing, reading gives empty choices and writing does nothing. Reading
 * also turns a damaged or oversized value into an empty one, so callers need no error path.
 */
#include "remembered_choices.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string_view>

#include "win32/run_time_functions.h"
#include "win32/wide_text.h"

namespace {

constexpr const wchar_t* key = L"Software\\Talvor\\Speaker Sync";
constexpr const wchar_t* microphone_value = L"Microphone";
constexpr const wchar_t* listed_value = L"Outputs";
constexpr const wchar_t* unchecked_value = L"Outputs left out";
// Endpoint IDs are some 60 characters: these bound what a damaged value can make us read.
constexpr DWORD max_value_bytes = 256 * 1024;
constexpr std::size_t max_items = 512;

// A value's text as stored, REG_SZ or REG_MULTI_SZ; empty where it is missing, of another type
// or too long.
std::wstring read_value(const wchar_t* name, DWORD type_flag) {
    const auto reg_get_value = win32::advapi32().reg_get_value;
    if (reg_get_value == nullptr) {
        return {};
    }
    DWORD size = 0;
    // With no buffer, the call only tells the size in bytes, which is checked before anything is
    // allocated.
    if (reg_get_value(HKEY_CURRENT_USER, key, name, type_flag, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0 || size > max_value_bytes) {
        return {};
    }
    // One character more than the size calls for, which also makes room for an odd byte: 121 bytes
    // give 60 + 1 characters, or 122 bytes. A value that has outgrown this by the second call
    // fails there and reads as empty.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (reg_get_value(HKEY_CURRENT_USER, key, name, type_flag, nullptr, text.data(), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    // The second call sets size to the bytes it stored, the ending nulls among them, so the text
    // still carries those.
    text.resize(std::min<std::size_t>(text.size(), size / sizeof(wchar_t)));
    return text;
}

// The strings of a REG_MULTI_SZ, each ended by a null, the whole by one more.
std::vector<std::string> items_of(std::wstring_view text) {
    std::vector<std::string> items;
    while (!text.empty() && items.size() < max_items) {
        // Without a null, find returns npos, and the rest of the text is the last item.
        const std::size_t end = std::min(text.find(L'\0'), text.size());
        // Empty pieces are skipped: "A", null, "B", null, null gives A and B, and nothing for the
        // closing null.
        if (end > 0) {
            items.push_back(win32::to_utf8(text.substr(0, end)));
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return items;
}

std::wstring multi_string(const std::vector<std::string>& items) {
    std::wstring text;
    for (std::size_t i = 0; i < items.size() && i < max_items; ++i) {
        // An empty item would be a lone null, which marks the end of the list to whoever reads it.
        if (!items[i].empty()) {
            text += win32::to_wide(items[i]);
            text += L'\0';
        }
    }
    text += L'\0';
    return text;
}

void write_value(const wchar_t* name, DWORD type, const std::wstring& text) {
    const auto reg_set_key_value = win32::advapi32().reg_set_key_value;
    if (reg_set_key_value != nullptr) {
        reg_set_key_value(HKEY_CURRENT_USER, key, name, type, text.data(),
                          static_cast<DWORD>(text.size() * sizeof(wchar_t)));
    }
}

} // namespace

RememberedChoices read_remembered_choices() {
    RememberedChoices choices;
    std::wstring microphone = read_value(microphone_value, RRF_RT_REG_SZ);
    // Cut at the first null, which the stored text includes and the ID must not.
    microphone.resize(std::wcslen(microphone.c_str()));
    choices.microphone_id = win32::to_utf8(microphone);
    choices.listed_output_ids = items_of(read_value(listed_value, RRF_RT_REG_MULTI_SZ));
    choices.unchecked_output_ids = items_of(read_value(unchecked_value, RRF_RT_REG_MULTI_SZ));
    return choices;
}

void remember_choices(const RememberedChoices& choices) {
    // The null is added by hand, because write_value stores exactly the characters it is given.
    write_value(microphone_value, REG_SZ, win32::to_wide(choices.microphone_id) + L'\0');
    write_value(listed_value, REG_MULTI_SZ, multi_string(choices.listed_output_ids));
    write_value(unchecked_value, REG_MULTI_SZ, multi_string(choices.unchecked_output_ids));
}
