#pragma once
// Helpers for tests and benchmarks of the channel: a private temporary folder, forked
// peers, byte patterns, and a stand-in for the plug-in's child-running test.

#include "rpc/MsgPad.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vemra::RPC::Testing {

// A folder of its own (mode 0700) under TMPDIR or /tmp, removed with its files.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return folder; }
    // A channel file path in this folder, named for this process.
    std::string channelPath() const;

private:
    std::string folder;
    std::string token;
};

// A forked process running `body`; its return value is the exit status. The process
// never returns into the test (it ends with _exit). Destruction kills and reaps a
// process that still runs.
class ForkedProcess {
public:
    explicit ForkedProcess(const std::function<int()>& body);
    ~ForkedProcess();
    ForkedProcess(const ForkedProcess&) = delete;
    ForkedProcess& operator=(const ForkedProcess&) = delete;

    pid_t pid() const { return processId; }
    // The plug-in's test: false once the process has ended (it is reaped then).
    bool running();
    // Waits at most `limit` for the end; the wait status, or none on time-out.
    std::optional<int> waitFor(std::chrono::milliseconds limit);
    void kill(int signal);

private:
    pid_t processId = -1;
    std::optional<int> status;
};

// A byte buffer left uninitialised, so large streams cost no extra pass.
class Buffer {
public:
    explicit Buffer(size_t size) : words(new uint64_t[size / 8 + 1]), length(size) {}
    std::byte* data() const { return reinterpret_cast<std::byte*>(words.get()); }
    size_t size() const { return length; }
    bool operator==(const Buffer& other) const
    {
        return length == other.length && std::memcmp(data(), other.data(), length) == 0;
    }

private:
    std::unique_ptr<uint64_t[]> words;
    size_t length;
};

// Reproducible bytes for stream checks.
Buffer pattern(size_t size, uint32_t seed);

// Request record of the test conversation: a stream size.
struct SizeRequest {
    uint32_t size = 16;
    uint32_t unused = 0;
    uint64_t bytes = 0;
};

} // namespace Vemra::RPC::Testing
