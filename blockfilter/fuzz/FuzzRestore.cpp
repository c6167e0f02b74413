// libFuzzer target over the block filter's restore path: the input is the block file that the
// write command reads into a small document. The filter is linked in (instrumented) rather than
// loaded, and the same invariants as the always-on mutation test abort the run when broken.

#include "blockfilterharness/RestoreInput.h"
#include "blockfilterharness/TestBlockFiles.h"

#include <cstdlib>

extern "C" void ENTRYPOINT(std::int16_t selector, FilterRecord* record, intptr_t* data, std::int16_t* result);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Vemra::BlockFilter::Testing;
    static TempFolder folder;
    static Vemra::Host::Document document = restoreDocument();
    const RestoreOutcome outcome = restoreFromBytes(&ENTRYPOINT, document, {data, size}, folder.path());
    const bool sound = outcome.run.startResult == 0 && (!outcome.run.errorCode || *outcome.run.errorCode == 2)
                       && !outcome.fileLeft && outcome.run.leakedHandles == 0;
    if (!sound)
        std::abort();
    return 0;
}
