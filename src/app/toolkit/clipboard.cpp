#include "clipboard.h"

#include <cstring>

#include "win32/unique_owner.h"

namespace {

// Memory from GlobalAlloc, freed unless the clipboard took it.
struct GlobalMemoryTraits {
    using Resource = HGLOBAL;
    static HGLOBAL none() { return nullptr; }
    static bool owns(HGLOBAL memory) { return memory != nullptr; }
    static void release(HGLOBAL memory) { GlobalFree(memory); }
};
using GlobalMemory = win32::UniqueOwner<GlobalMemoryTraits>;

// Another program may hold the clipboard for a moment (a clipboard manager reading what was
// copied, a remote desktop passing it on): opening is tried again for about this long.
constexpr int open_tries = 10;
constexpr DWORD open_retry_ms = 10;

bool open_clipboard(HWND owner) {
    for (int attempt = 1;; ++attempt) {
        if (::OpenClipboard(owner)) {
            return true;
        }
        if (attempt == open_tries) {
            return false; // GetLastError says why
        }
        Sleep(open_retry_ms);
    }
}

// The clipboard, open while this lives.
class ClipboardOpen {
  public:
    explicit ClipboardOpen(HWND owner) : open_(open_clipboard(owner)) {}
    ~ClipboardOpen() {
        if (open_) {
            CloseClipboard();
        }
    }
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    explicit operator bool() const { return open_; }

  private:
    bool open_;
};

} // namespace

bool copy_to_clipboard(HWND owner, std::wstring_view text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) {
        return false;
    }
    void* const locked = GlobalLock(memory.get());
    if (locked == nullptr) {
        return false;
    }
    std::memcpy(locked, text.data(), text.size() * sizeof(wchar_t));
    static_cast<wchar_t*>(locked)[text.size()] = L'\0';
    GlobalUnlock(memory.get());
    const ClipboardOpen clipboard(owner);
    if (!clipboard || !EmptyClipboard() ||
        SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) {
        return false;
    }
    static_cast<void>(memory.release()); // the clipboard owns it now
    return true;
}
