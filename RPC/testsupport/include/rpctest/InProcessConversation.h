#pragma once
// The program's glue and a test master in one process: the program's side runs on a thread of
// its own, connects, and runs `programSide` inside one automation call while the master serves
// `table`; then the master stops. Failures on either side are reported as test failures.

#include "rpctest/TestMaster.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Vemra::RPC::Testing {

// Returns the request codes the master served, in order.
std::vector<uint32_t> converseInProcess(const std::function<void()>& programSide,
                                        const TestMaster::RequestTable& table);

} // namespace Vemra::RPC::Testing
