#pragma once

#include <utility>

namespace win32 {

// Owns one resource and releases it exactly once. Traits say what the resource is:
//   using Resource = ...;                       // a handle, or a small struct of handles
//   static Resource none();                     // the value that owns nothing
//   static bool owns(const Resource&);          // false for none() and for failed results
//   static void release(Resource&);             // called once for an owned resource
template <typename Traits> class UniqueOwner {
  public:
    using Resource = typename Traits::Resource;

    UniqueOwner() = default;
    explicit UniqueOwner(Resource resource) : resource_(std::move(resource)) {}
    ~UniqueOwner() { reset(); }

    UniqueOwner(UniqueOwner&& other) noexcept
        : resource_(std::exchange(other.resource_, Traits::none())) {}
    UniqueOwner& operator=(UniqueOwner&& other) noexcept {
        if (this != &other) {
            reset();
            resource_ = std::exchange(other.resource_, Traits::none());
        }
        return *this;
    }
    UniqueOwner(const UniqueOwner&) = delete;
    UniqueOwner& operator=(const UniqueOwner&) = delete;

    const Resource& get() const { return resource_; }
    explicit operator bool() const { return Traits::owns(resource_); }

    // Gives the resource up without releasing it: something else owns it now.
    Resource release() { return std::exchange(resource_, Traits::none()); }

    void reset(Resource resource = Traits::none()) {
        if (Traits::owns(resource_)) {
            Traits::release(resource_);
        }
        resource_ = std::move(resource);
    }

  private:
    Resource resource_ = Traits::none();
};

} // namespace win32
