#pragma once
// How planes and pyramids hold a colour profile.
//
// The store never looks inside a profile: it keeps one counted reference, passes it on and
// compares profiles by object identity only. The profile class (`Vemra::CMM::cProfile`)
// belongs to the colour engine, which itself builds on this store (its profiles are
// `RefCounted` objects), so the store only declares it. `ProfileRef` therefore counts
// through the profile's `RefCounted` base, which it reaches when it is made from a profile
// pointer: those constructors are templates, instantiated only by code that sees the
// engine's cmm/Profile.h. Copying, moving, comparing and releasing need nothing of the
// profile class, so the store and its clients pass profiles on without the engine's headers.
//
// Code that sees the engine moves between the two freely: `ProfileRef(cProfile::ptr_t)` and
// `cProfile::ptr_t(ref.get())` (or the conversion below).
//
// Threads: like `RefPtr`, one `ProfileRef` object is not shared between threads without a
// lock; the profile it names may be.

#include "datastorage/RefCounted.h"

#include <cstddef>
#include <type_traits>

namespace Vemra::CMM {
class cProfile;
}

namespace Vemra::DataStorage {

class ProfileRef {
public:
    ProfileRef() noexcept = default;
    ProfileRef(std::nullptr_t) noexcept {} // NOLINT: null converts, as for RefPtr

    // P must be the engine's profile class (complete where this is instantiated).
    template <class P>
        requires std::is_convertible_v<P*, CMM::cProfile*>
    ProfileRef(P* profile) noexcept // NOLINT: implicit, like RefPtr from a raw pointer
        : profile_(profile), count_(static_cast<const RefCounted<MultiThreadedLocks>*>(profile))
    {
    }
    template <class P>
        requires std::is_convertible_v<P*, CMM::cProfile*>
    ProfileRef(const RefPtr<P>& profile) noexcept // NOLINT: implicit, like RefPtr's own conversions
        : ProfileRef(profile.get())
    {
    }

    CMM::cProfile* get() const noexcept { return profile_; }
    explicit operator bool() const noexcept { return profile_ != nullptr; }
    void reset() noexcept { ProfileRef().swap(*this); }
    void swap(ProfileRef& other) noexcept
    {
        std::swap(profile_, other.profile_);
        count_.swap(other.count_);
    }

    // A reference of the engine's own pointer type (where the profile class is complete).
    template <class P = CMM::cProfile>
    RefPtr<P> ref() const noexcept
    {
        return RefPtr<P>(profile_);
    }

    friend bool operator==(const ProfileRef& a, const ProfileRef& b) noexcept { return a.profile_ == b.profile_; }

private:
    CMM::cProfile* profile_ = nullptr;
    // The same object through its counted base: the reference this holder owns.
    RefPtr<const RefCounted<MultiThreadedLocks>> count_;
};

} // namespace Vemra::DataStorage
