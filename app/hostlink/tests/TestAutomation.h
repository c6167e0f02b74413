#pragma once
// The automation entry of grandisor-app-test. The selector names a scenario; the
// values below are shared with the tests that drive it. Called by a real host (a plug-in
// reference other than Self), "Do It" reads the script parameters and writes them back and
// every other call succeeds.

#include "pluginapi/PIAutomation.h"
#include "pluginapi/PIErrors.h"

#include <cstdint>

namespace TestAutomation {

inline constexpr uint64_t Self = 0x5E1F0001;
inline constexpr uint64_t Globals = 0x610B0002;
inline constexpr uint64_t Descriptor = 0xDE5C0003;
inline constexpr uint64_t Reference = 0x4EF00004;
inline constexpr uint64_t OperationName = 0x2A000005;
inline constexpr uint32_t OuterEvent = PI_CODE('O', 'u', 't', 'r');
inline constexpr uint32_t InnerEvent = PI_CODE('I', 'n', 'n', 'r');
inline constexpr int32_t InnerResult = 5;
inline constexpr int32_t OuterResult = 7;

// Results of "message": 0 when the message is what the master sent.
inline constexpr int32_t BadMessage = 101;
inline constexpr int32_t BadLocalBlock = 102;

SPErr entry(const char* caller, const char* selector, void* message);

} // namespace TestAutomation
