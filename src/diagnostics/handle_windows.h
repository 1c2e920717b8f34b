/*
 * Holds a Windows HANDLE that can be moved but not copied: a move leaves the source null, so only
 * the new owner closes it, through reset.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace diagnostics {

// Owns a kernel handle and closes it once. Both null and INVALID_HANDLE_VALUE mean "none".
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        // Without this test, moving a handle onto itself would close it.
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

    void reset() {
        if (*this) {
            CloseHandle(handle_);
        }
        // Cleared so that a second reset, or the destructor after one, finds nothing to close.
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

} // namespace diagnostics
