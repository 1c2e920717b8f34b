#include "win32/message_barrier.h"

#include <cstring>
#include <cwchar>

namespace win32 {

void tell_debugger_handler_failed(const char* why) noexcept {
    static constexpr wchar_t prefix[] = L"Talvor: a window message's handler failed: ";
    constexpr int prefix_length = static_cast<int>(sizeof prefix / sizeof prefix[0]) - 1;
    wchar_t text[512];
    std::wmemcpy(text, prefix, prefix_length);
    // UTF-8 gives at most one UTF-16 unit a byte, so the cut description always fits; a
    // character cut in two shows as a replacement character.
    constexpr int room = static_cast<int>(sizeof text / sizeof text[0]) - prefix_length - 2;
    const std::size_t length = std::strlen(why);
    const int bytes = length < static_cast<std::size_t>(room) ? static_cast<int>(length) : room;
    int written = MultiByteToWideChar(CP_UTF8, 0, why, bytes, text + prefix_length, room);
    written = written > 0 ? written : 0;
    text[prefix_length + written] = L'\n';
    text[prefix_length + written + 1] = L'\0';
    OutputDebugStringW(text);
}

} // namespace win32
