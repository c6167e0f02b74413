#pragma once
// The colour transform object: the pair of pixel-format codes that its users read and
// write, and its 16-bit routine over one working pixel.
//
// A transform is valid when its routine is set; users treat an invalid transform as
// absent. Once built it never changes, so its routine may run on any number of threads at
// once. The routine reads one 16-bit value per input colour channel (at least three slots)
// and writes the output colour values (at least four slots); it allocates nothing and
// takes no lock. Reference counts are atomic; a new transform has count 0.

#include "datastorage/RefCounted.h"

#include <cstdint>

namespace Vemra::CMM {

class cXForm : public RefCounted<MultiThreadedLocks> {
public:
    using ptr_t = RefPtr<cXForm>;
    using Routine = void (*)(const cXForm& self, const uint16_t* in, uint16_t* out);

    // An invalid transform: no formats, no routine.
    cXForm() = default;

    uint32_t InputFormat() const { return inputFormat; }
    uint32_t OutputFormat() const { return outputFormat; }
    int32_t Flags() const { return flags; }
    bool IsValid() const { return routine != nullptr; }

    // Converts one working pixel; the transform must be valid.
    void Run(const uint16_t* in, uint16_t* out) const { routine(*this, in, out); }

protected:
    int32_t flags = 0;
    uint32_t inputFormat = 0;
    uint32_t outputFormat = 0;
    int32_t intent = -1;
    int32_t proofIntent = -1;
    Routine routine = nullptr;
};

} // namespace Vemra::CMM
