#pragma once
// Tests that run ONNX Runtime, which the build copies beside the programs from the set-up's
// cache. A build made to require it (GRANDISOR_REQUIRE_ONNXRUNTIME: the default preset, which
// CI runs) fails such a test when the library is missing, so that a set-up that has lost the
// runtime cannot pass; any other build skips the test and says how to install it. Test
// targets get the setting from grandisor_needs_onnxruntime (cmake/GrandisorTargets.cmake).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef GRANDISOR_REQUIRE_ONNXRUNTIME
#error "link the test target through grandisor_needs_onnxruntime"
#endif

namespace RuntimeRequirement {

inline const std::string runtimeLibrary = GRANDISOR_BINARY_DIR "/bin/libonnxruntime.so.1";

inline bool runtimeAvailable()
{
    return std::filesystem::exists(runtimeLibrary);
}

inline const char* const missingHint = " is missing: run scripts/install-onnxruntime and build again";

} // namespace RuntimeRequirement

#if GRANDISOR_REQUIRE_ONNXRUNTIME
#define ONNXRUNTIME_MISSING GTEST_FAIL
#else
#define ONNXRUNTIME_MISSING GTEST_SKIP
#endif

#define REQUIRE_ONNXRUNTIME()                                                                                          \
    do {                                                                                                               \
        if (!RuntimeRequirement::runtimeAvailable())                                                                   \
            ONNXRUNTIME_MISSING() << RuntimeRequirement::runtimeLibrary << RuntimeRequirement::missingHint;            \
    } while (false)
