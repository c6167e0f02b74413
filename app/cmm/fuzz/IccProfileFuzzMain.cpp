// libFuzzer entry for the profile reader (built with GRANDISOR_FUZZ=ON and clang).

#include "IccProfileFuzz.h"

#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Corrupt input logs a critical line per attempt; the fuzzer only needs the verdict.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzIccProfileOnce(data, size);
}
