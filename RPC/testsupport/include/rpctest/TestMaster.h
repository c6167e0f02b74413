#pragma once
// A stand-in for the host plug-in's side of the channel, for tests of grandisor-app
// and of anything that talks to it. It owns a private folder with the channel file and
// both logs, may start the program (or a test build of it) with the three arguments
// the plug-in passes, performs the hello and the stop, sends calls and serves the
// program's requests from a table of handlers, the nested SuspendHistory loop
// included.
//
// A master may also run without a child (the program's end then lives in the same
// process, on another thread); the child-running test then always answers true.
//
// Threading: one thread uses a master. Failures are exceptions (std::runtime_error):
// no row for a request, the child ended while a message was in flight, a hello not
// answered.

#include "rpc/Messages.h"
#include "rpc/MsgPad.h"
#include "rpc/RpcMasterBroker.h"
#include "rpc/WireRecord.h"
#include "rpctest/ChildProcess.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Vemra::RPC::Testing {

class TestMaster {
public:
    // Called with the request in the pad; answers it (answer / the stream helpers),
    // which brings the child's next message into the pad.
    using Handler = std::function<void(TestMaster&)>;
    using RequestTable = std::map<uint32_t, Handler>;

    explicit TestMaster(WakeMode mode = WakeMode::Semaphore);
    ~TestMaster();
    TestMaster(const TestMaster&) = delete;
    TestMaster& operator=(const TestMaster&) = delete;

    const std::string& folder() const { return folderPath; }
    const std::string& channelPath() const { return channel; }
    std::string channelLogPath() const { return folderPath + "/channel.log"; }
    std::string appLogPath() const { return folderPath + "/app.log"; }
    // The child's standard output and error.
    std::string outputPath() const { return folderPath + "/output.txt"; }
    static std::string readFile(const std::string& path);

    // Starts `program` with the channel file, the channel log and the application log
    // as its three arguments; `environment` entries ("NAME=value") are added.
    void start(const std::string& program, const std::vector<std::string>& environment = {});
    // Starts `program` with exactly these arguments.
    void startWith(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});
    pid_t childPid() const;
    bool childRunning();
    // The child's exit status (128 + signal when a signal ended it); none on time-out.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(20));

    RpcMasterBroker& broker() { return master; }

    // M2S_Init; the child's S2M_Inited record. Throws when the child does not answer.
    InitedMsg hello(int32_t entryPoint = 0);
    // M2S_Stop, without waiting.
    void stop() { master.disconnectFromChild(); }

    // Sends `code` with a record (or none) and serves the child's requests from `table`
    // until the pad holds one of the codes in `until`, which is returned and left there.
    uint32_t call(uint32_t code, const void* record, uint32_t size, const RequestTable& table,
                  const std::set<uint32_t>& until);
    template <class Record>
    uint32_t call(uint32_t code, const Record& record, const RequestTable& table, const std::set<uint32_t>& until)
    {
        return call(code, &record, record.size, table, until);
    }
    uint32_t serve(const RequestTable& table, const std::set<uint32_t>& until);

    // --- inside a handler ---
    uint32_t code() const { return master.message_code(); }
    uint32_t dataSize() const { return master.data_size(); }
    template <uint32_t Size>
    WireRecord<Size> record() const
    {
        WireRecord<Size> r;
        master.load(r);
        return r;
    }
    void answer(uint32_t code) { answer(code, nullptr, 0); }
    template <class Record>
    void answer(uint32_t code, const Record& record)
    {
        answer(code, &record, record.size);
    }
    void answer(uint32_t code, const void* record, uint32_t size);
    std::vector<std::byte> receiveStream(uint64_t size);
    void sendStream(const void* data, uint64_t size);
    // The table being served (the nested SuspendHistory loop serves the same one).
    const RequestTable& currentTable() const { return *table; }

    // Codes of the requests served so far, in order.
    const std::vector<uint32_t>& served() const { return servedCodes; }

    // A row for S2M_ActionControlProcs_SuspendHistory that plays the host: calls the
    // child's callback (M2S_..._SuspendHistoryCallback), serves the current table until
    // the callback returns, keeps the callback's result in `callbackResults` and
    // answers with `error`.
    static Handler suspendHistory(int32_t error, std::vector<int32_t>& callbackResults);

private:
    std::string folderPath;
    std::string channel;
    RpcMasterBroker master;
    std::unique_ptr<ChildProcess> child;
    const RequestTable* table = nullptr;
    std::vector<uint32_t> servedCodes;
};

} // namespace Vemra::RPC::Testing
