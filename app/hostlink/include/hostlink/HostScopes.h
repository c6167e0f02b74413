#pragma once
// Scope guards for the host objects the program makes: a descriptor or reference that the
// program received from the host is freed through the host-call wrappers when its guard
// goes out of scope, on every path (early returns and exceptions included).
//
// A guard owns its handle from construction; release() gives the handle up (it is then
// the caller's). A null handle is never freed. The host's result of the final free is
// ignored: nothing can be done about it on the way out. Not copyable; main thread only,
// like every host call.

#include "hostlink/HostCalls.h"

#include <utility>

template <class Handle, OSErr (*FreeHandle)(Handle)>
class ScopedHostObject {
public:
    explicit ScopedHostObject(Handle handle = nullptr) : handle(handle) {}
    ~ScopedHostObject() { reset(); }
    ScopedHostObject(const ScopedHostObject&) = delete;
    ScopedHostObject& operator=(const ScopedHostObject&) = delete;

    Handle get() const { return handle; }
    bool owned() const { return owns; }

    // For a host call that makes a new object: frees what the guard holds and hands out the
    // place for the new one, which the guard then owns.
    Handle* out()
    {
        reset();
        owns = true;
        return &handle;
    }

    // Gives the handle up: the guard will not free it.
    Handle release()
    {
        owns = false;
        return std::exchange(handle, nullptr);
    }

    // Frees the handle now (when owned and not null).
    void reset()
    {
        Handle h = std::exchange(handle, nullptr);
        if (owns && h)
            FreeHandle(h);
    }

private:
    Handle handle;
    bool owns = true;
};

using ScopedHostDescriptor = ScopedHostObject<PIActionDescriptor, hostDescriptorFree>;
using ScopedHostReference = ScopedHostObject<PIActionReference, hostReferenceFree>;
