/*
 * Plays the host's end of the channel for tests. Construction creates a private folder and opens
 * the channel in it; a child may then be started, greeted with hello() and driven with call().
 * Each send returns with the child's next message in the pad, so serve() is a loop that looks at
 * the current code, runs its handler and finds the next request there. A false result from the
 * broker becomes an exception, which lets handlers go without checks.
 */
#include "rpctest/TestMaster.h"

#include "rpc/ChannelLocation.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Vemra::RPC::Testing {

namespace {

std::string makeFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR is treated as unset. mkdtemp overwrites the six X characters in place, hence
    // the writable copy.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/grandisor-master-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder for the test master");
    return pattern;
}

} // namespace

// Members are initialised in declaration order: the channel path needs the folder, and the
// broker's callback reads child, which is declared after it. initBroker is therefore called in the
// body, when child exists and is null, which the callback reports as running.
TestMaster::TestMaster(WakeMode mode)
    : folderPath(makeFolder()),
      channel(channelFilePath(folderPath, ::getpid(), newChannelToken())),
      master([this] { return !child || child->running(); })
{
    master.initBroker(channel, mode);
}

TestMaster::~TestMaster()
{
    // The child is killed and reaped first, so it no longer uses the channel or writes logs when
    // these go away. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    child.reset();
    master.doneBroker();
    std::error_code ignored;
    std::filesystem::remove_all(folderPath, ignored);
}

std::string TestMaster::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void TestMaster::start(const std::string& program, const std::vector<std::string>& environment)
{
    startWith(program, {channel, channelLogPath(), appLogPath()}, environment);
}

void TestMaster::startWith(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment)
{
    // On a second start the new process is spawned before the assignment destroys, and thereby
    // kills, the earlier one.
    child = std::make_unique<ChildProcess>(program, arguments, environment, outputPath());
}

pid_t TestMaster::childPid() const
{
    return child ? child->pid() : -1;
}

bool TestMaster::childRunning()
{
    return child && child->running();
}

std::optional<int> TestMaster::waitForExit(std::chrono::milliseconds limit)
{
    if (!child)
        return std::nullopt;
    return child->waitFor(limit);
}

InitedMsg TestMaster::hello(int32_t entryPoint)
{
    InitMsg init;
    init.entryPoint = entryPoint;
    if (!master.send_message(M2S_Init, init))
        throw std::runtime_error("the program ended before its answer to the hello");
    // send_message has already waited for the reply, so the pad now holds the child's answer.
    if (master.message_code() != S2M_Inited)
        throw std::runtime_error("the program answered the hello with code " + std::to_string(master.message_code()));
    InitedMsg inited;
    master.load(inited);
    return inited;
}

uint32_t TestMaster::call(uint32_t code, const void* record, uint32_t size, const RequestTable& requests,
                          const std::set<uint32_t>& until)
{
    answer(code, record, size);
    return serve(requests, until);
}

uint32_t TestMaster::serve(const RequestTable& requests, const std::set<uint32_t>& until)
{
    // A handler may call serve() again, so the outer table is remembered and put back on return
    // and on an exception.
    const RequestTable* outer = table;
    table = &requests;
    try {
        for (;;) {
            const uint32_t c = master.message_code();
            // Tested before the table, so a code found in both ends the loop without being served
            // or recorded.
            if (until.count(c)) {
                table = outer;
                return c;
            }
            const auto row = requests.find(c);
            if (row == requests.end())
                throw std::runtime_error("the test master has no row for request " + std::to_string(c));
            // Recorded before the handler runs, so a request that causes nested ones stands ahead
            // of them in the list.
            servedCodes.push_back(c);
            // The handler must answer. Otherwise the same code stays in the pad and the loop runs
            // the handler again.
            row->second(*this);
        }
    } catch (...) {
        table = outer;
        throw;
    }
}

void TestMaster::answer(uint32_t code, const void* record, uint32_t size)
{
    if (!master.send_message(code, record, size))
        throw std::runtime_error("the program ended while the master waited for it");
}

std::vector<std::byte> TestMaster::receiveStream(uint64_t size)
{
    std::vector<std::byte> bytes(size);
    if (!master.receive_data_block(bytes.data(), size))
        throw std::runtime_error("the program's data stream did not arrive");
    return bytes;
}

void TestMaster::sendStream(const void* data, uint64_t size)
{
    if (!master.send_data_block(data, size))
        throw std::runtime_error("the program ended during a data stream");
}

TestMaster::Handler TestMaster::suspendHistory(int32_t error, std::vector<int32_t>& callbackResults)
{
    // callbackResults is held by reference and must outlive the handler; error is copied.
    return [error, &callbackResults](TestMaster& m) {
        m.record<24>();
        m.answer(M2S_ActionControlProcs_SuspendHistoryCallback);
        // Serves the child's requests made during the callback from the table of the surrounding
        // serve(), which is set only while one is running.
        m.serve(m.currentTable(), {S2M_ActionControlProcs_SuspendHistoryCallbackReturn});
        // The result is read before the reply is sent, because the reply brings the child's next
        // message into the pad.
        callbackResults.push_back(m.record<8>().get<int32_t>(4));
        WireRecord<8> reply;
        reply.put(4, error);
        m.answer(M2S_ActionControlProcs_SuspendHistoryReply, reply);
    };
}

} // namespace Vemra::RPC::Testing
