#pragma once
// Intrusive, thread-safe reference counting and process-unique object tags.
//
// `RefCounted<MultiThreadedLocks>` starts at count 0: whoever stores the first pointer
// takes the first reference (`RefPtr` does that). The release that brings the count to 0
// deletes the object on whichever thread it happens. Copying a counted object gives the
// copy a fresh count of 0; counts are never copied.
//
// `Tagged` gives every object a tag from one process-wide counter (first tag 1). Copies
// get a new tag; assignment keeps the target's own tag.

#include <atomic>
#include <cstdint>
#include <utility>

namespace Vemra {

// Policy naming the thread-safe counting variant, the only one that exists.
struct MultiThreadedLocks {};

template <typename LockPolicy>
class RefCounted;

template <>
class RefCounted<MultiThreadedLocks> {
public:
    virtual ~RefCounted() = default;

    void acquire() const noexcept { refCount.fetch_add(1); }
    void release() const noexcept
    {
        if (refCount.fetch_sub(1) == 1)
            delete this;
    }
    int32_t useCount() const noexcept { return refCount.load(); }

protected:
    RefCounted() = default;
    RefCounted(const RefCounted&) noexcept {}
    RefCounted& operator=(const RefCounted&) noexcept { return *this; }

private:
    mutable std::atomic<int32_t> refCount{0};
};

// Holder of one reference to a counted object; null allowed. Copy adds a reference,
// destruction releases one. A `RefPtr` object itself is not shared between threads
// without a lock; the object it points to may be.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) noexcept : ptr(p) // NOLINT: implicit from a raw pointer, like the counted pointers of Qt
    {
        if (ptr)
            ptr->acquire();
    }
    RefPtr(const RefPtr& o) noexcept : RefPtr(o.ptr) {}
    RefPtr(RefPtr&& o) noexcept : ptr(std::exchange(o.ptr, nullptr)) {}
    template <typename U>
    RefPtr(const RefPtr<U>& o) noexcept : RefPtr(o.get())
    {
    }
    ~RefPtr()
    {
        if (ptr)
            ptr->release();
    }
    RefPtr& operator=(RefPtr o) noexcept
    {
        std::swap(ptr, o.ptr);
        return *this;
    }

    T* get() const noexcept { return ptr; }
    T* operator->() const noexcept { return ptr; }
    T& operator*() const noexcept { return *ptr; }
    explicit operator bool() const noexcept { return ptr != nullptr; }
    void reset() noexcept { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(ptr, o.ptr); }

    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.ptr == b.ptr; }

private:
    T* ptr = nullptr;
};

class Tagged {
public:
    Tagged() noexcept;
    Tagged(const Tagged&) noexcept : Tagged() {}
    Tagged& operator=(const Tagged&) noexcept { return *this; }

    int32_t tag() const noexcept { return tag_; }

private:
    int32_t tag_;
};

} // namespace Vemra
