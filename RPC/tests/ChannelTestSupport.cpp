/*
 * Gives tests a temporary folder, a forked peer and repeatable bytes. A peer's end is collected in
 * running() alone: waitFor polls it, the destructor asks it before killing, and the status it
 * stores keeps later calls away from a process id that has been reaped. Channel paths contain the
 * caller's process id, so a path for both sides is built once and handed to the peer.
 */
#include "ChannelTestSupport.h"

#include "rpc/ChannelLocation.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace Vemra::RPC::Testing {

TempFolder::TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/grandisor-rpc-test-XXXXXX";
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    folder = templ;
    token = newChannelToken();
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string TempFolder::channelPath() const
{
    return channelFilePath(folder, ::getpid(), token);
}

ForkedProcess::ForkedProcess(const std::function<int()>& body)
{
    processId = ::fork();
    if (processId < 0)
        throw std::runtime_error("fork failed");
    if (processId == 0) {
        int code = 99;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "forked peer: %s\n", e.what());
            code = 98;
        }
        // _exit does not flush stdio, so buffered output would be lost without this.
        std::fflush(nullptr);
        ::_exit(code);
    }
}

ForkedProcess::~ForkedProcess()
{
    if (running()) {
        ::kill(processId, SIGKILL);
        waitFor(std::chrono::seconds(10));
    }
}

bool ForkedProcess::running()
{
    if (status)
        return false;
    int s = 0;
    const pid_t r = ::waitpid(processId, &s, WNOHANG);
    if (r == processId) {
        status = s;
        return false;
    }
    // A waitpid error also counts as not running and leaves status empty, so waitFor then returns
    // none.
    return r == 0;
}

std::optional<int> ForkedProcess::waitFor(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status;
}

void ForkedProcess::kill(int signal)
{
    if (!status)
        ::kill(processId, signal);
}

Buffer pattern(size_t size, uint32_t seed)
{
    Buffer bytes(size);
    auto* words = reinterpret_cast<uint64_t*>(bytes.data());
    uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
    // One word more than size / 8 covers a partial tail and matches Buffer's allocation: 5 bytes
    // take one word, 8 take two.
    for (size_t i = 0; i < size / 8 + 1; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        words[i] = x;
    }
    return bytes;
}

} // namespace Vemra::RPC::Testing
