// Channel speed in both wake-up modes: the round trip of an empty request, and data
// streams of 64 MiB in each direction, against a plain memory copy of the same size
// as the reference. The benchmark process is the plug-in (master); a forked process
// plays the program and reflects every command.

#include "../tests/ChannelTestSupport.h"
#include "rpc/RpcMasterBroker.h"
#include "rpc/RpcSlaveBroker.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace {

using namespace Vemra::RPC;
using namespace Vemra::RPC::Testing;

constexpr uint64_t StreamBytes = 64u << 20;

// Commands of the benchmark conversation: M2S_Void asks for an empty answer,
// M2S_Int32 for a stream of n bytes to the master, M2S_Handle announces a stream
// of n bytes to the program.
int reflect(const std::string& path)
{
    Buffer buffer(StreamBytes);
    std::memset(buffer.data(), 0x5A, buffer.size());
    RpcSlaveBroker slave;
    slave.initBroker(path);
    if (!slave.slave_wait(5000) || slave.message_code() != M2S_Init)
        return 10;
    slave.send_message(S2M_Inited, InitedMsg{.slavePid = ::getpid()});
    for (;;) {
        uint64_t n = 0;
        switch (slave.message_code()) {
        case M2S_Void:
            slave.send_message(S2M_Progress, nullptr, 0);
            break;
        case M2S_Int32:
            std::memcpy(&n, slave.pad().data(), sizeof n);
            slave.send_data_block(buffer.data(), n);
            break;
        case M2S_Handle:
            std::memcpy(&n, slave.pad().data(), sizeof n);
            slave.send_message(S2M_ClearToSend, nullptr, 0);
            slave.receive_data_block(buffer.data(), n);
            slave.send_message(S2M_Progress, nullptr, 0);
            break;
        case M2S_Stop:
            return 0;
        default:
            return 11;
        }
    }
}

class Connection {
public:
    explicit Connection(WakeMode mode) : master([this] { return child->running(); })
    {
        const std::string path = folder.channelPath();
        master.initBroker(path, mode);
        child.emplace([path] { return reflect(path); });
        if (!master.connectToChild())
            throw std::runtime_error("no hello from the reflecting program");
    }
    ~Connection()
    {
        master.disconnectFromChild();
        child->waitFor(std::chrono::seconds(5));
    }

    RpcMasterBroker& broker() { return master; }

private:
    TempFolder folder;
    std::optional<ForkedProcess> child;
    RpcMasterBroker master;
};

WakeMode modeOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? WakeMode::Semaphore : WakeMode::SpinLock;
}

void BM_EmptyRequestRoundTrip(benchmark::State& state)
{
    Connection connection(modeOf(state));
    for (auto _ : state) {
        if (!connection.broker().send_message(M2S_Void, nullptr, 0))
            state.SkipWithError("the program ended");
    }
    state.SetLabel(modeOf(state) == WakeMode::Semaphore ? "semaphore" : "spin-lock");
}

void BM_StreamToMaster(benchmark::State& state)
{
    Connection connection(modeOf(state));
    Buffer buffer(StreamBytes);
    std::memset(buffer.data(), 0, StreamBytes);
    const uint64_t n = StreamBytes;
    for (auto _ : state) {
        RpcMasterBroker& master = connection.broker();
        if (!master.send_message(M2S_Int32, &n, sizeof n) || !master.receive_data_block(buffer.data(), n))
            state.SkipWithError("stream failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * StreamBytes));
    state.SetLabel(modeOf(state) == WakeMode::Semaphore ? "semaphore" : "spin-lock");
}

void BM_StreamToProgram(benchmark::State& state)
{
    Connection connection(modeOf(state));
    Buffer buffer = pattern(StreamBytes, 3);
    const uint64_t n = StreamBytes;
    for (auto _ : state) {
        RpcMasterBroker& master = connection.broker();
        if (!master.send_message(M2S_Handle, &n, sizeof n) || !master.send_data_block(buffer.data(), n))
            state.SkipWithError("stream failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * StreamBytes));
    state.SetLabel(modeOf(state) == WakeMode::Semaphore ? "semaphore" : "spin-lock");
}

// The reference: one plain copy of the same amount within one process.
void BM_MemcpyReference(benchmark::State& state)
{
    Buffer source = pattern(StreamBytes, 4);
    Buffer destination(StreamBytes);
    std::memset(destination.data(), 0, StreamBytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), StreamBytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * StreamBytes));
}

BENCHMARK(BM_EmptyRequestRoundTrip)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamToMaster)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamToProgram)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyReference)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
