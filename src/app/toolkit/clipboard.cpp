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

// The clipboard, open while this lives.
class ClipboardOpen {
  public:
    explicit ClipboardOpen(HWND owner) : open_(::OpenClipboard(owner) != FALSE) {}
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
