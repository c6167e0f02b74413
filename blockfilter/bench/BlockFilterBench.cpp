// Read and restore through the loaded block filter, beside a plain sequential write and read
// of the same number of bytes in the same run (the reference the filter should stay near), and
// the host's own share: copying every block out of the planar document into interleaved rows.
//
// Documents: 0 = 5000 x 3000 RGB 8-bit, 1 = 10000 x 10000 RGB 16-bit. The filter's figures
// include the host's copying between the document and its buffers, as a real host would.

#include "blockfilterharness/FilterHarness.h"
#include "blockfilterharness/TestBlockFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace Vemra::BlockFilter::Testing;
namespace fs = std::filesystem;

struct Subject {
    std::unique_ptr<Vemra::Host::Document> document;
    std::string readFile;    // the read command's file
    std::string restoreFile; // the same blocks in the write form
    std::int64_t bytes = 0;  // size of the read command's file
};

const FilterModule& module()
{
    static FilterModule loaded;
    return loaded;
}

TempFolder& folder()
{
    static TempFolder temporary;
    return temporary;
}

Subject& subject(int index)
{
    static std::map<int, Subject> subjects;
    auto found = subjects.find(index);
    if (found != subjects.end())
        return found->second;
    Subject s;
    s.document = index == 0
                     ? std::make_unique<Vemra::Host::Document>(5000, 3000, Vemra::Host::ColorMode::RGB,
                                                               Vemra::Host::SampleDepth::Bits8, false)
                     : std::make_unique<Vemra::Host::Document>(10000, 10000, Vemra::Host::ColorMode::RGB,
                                                               Vemra::Host::SampleDepth::Bits16, false);
    fillPattern(*s.document, 3);
    s.readFile = folder().blockPath("source" + std::to_string(index));
    FilterHarness harness(*s.document, module().entry());
    if (harness.run(0, s.readFile).errorCode)
        throw std::runtime_error("the read command failed");
    s.bytes = std::int64_t(fs::file_size(s.readFile));

    // The write form: the count, then the read form's blocks (everything after header and profile).
    s.restoreFile = folder().path() + "/restore-source" + std::to_string(index);
    std::vector<std::uint8_t> bytes = readFileBytes(s.readFile);
    std::vector<std::uint8_t> restore;
    appendInt32(restore, int32At(bytes, 32));
    restore.insert(restore.end(), bytes.begin() + 36 + int32At(bytes, 20), bytes.end());
    writeFileBytes(s.restoreFile, restore);
    return subjects.emplace(index, std::move(s)).first->second;
}

void setBytes(benchmark::State& state, std::int64_t bytes)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

void BM_ReadCommand(benchmark::State& state)
{
    Subject& s = subject(int(state.range(0)));
    const std::string path = folder().blockPath("bench");
    for (auto _ : state) {
        FilterHarness harness(*s.document, module().entry());
        if (harness.run(0, path).errorCode)
            state.SkipWithError("read command failed");
        state.PauseTiming();
        fs::remove(path);
        state.ResumeTiming();
    }
    setBytes(state, s.bytes);
}

void BM_RestoreCommand(benchmark::State& state)
{
    Subject& s = subject(int(state.range(0)));
    const std::string path = folder().blockPath("bench");
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(s.restoreFile, path, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        FilterHarness harness(*s.document, module().entry());
        if (harness.run(1, path).errorCode)
            state.SkipWithError("restore failed");
    }
    setBytes(state, s.bytes);
}

constexpr std::size_t chunk = std::size_t{1} << 20;

void BM_PlainWrite(benchmark::State& state)
{
    Subject& s = subject(int(state.range(0)));
    const std::string path = folder().path() + "/plain";
    std::vector<std::uint8_t> buffer(chunk, 0x5A);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        for (std::int64_t left = s.bytes; left > 0; left -= std::int64_t(chunk))
            if (::write(fd, buffer.data(), std::size_t(std::min<std::int64_t>(left, std::int64_t(chunk)))) <= 0)
                state.SkipWithError("write failed");
        ::close(fd);
        state.PauseTiming();
        fs::remove(path);
        state.ResumeTiming();
    }
    setBytes(state, s.bytes);
}

void BM_PlainRead(benchmark::State& state)
{
    Subject& s = subject(int(state.range(0)));
    std::vector<std::uint8_t> buffer(chunk);
    for (auto _ : state) {
        const int fd = ::open(s.readFile.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), chunk)) > 0;)
            total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    setBytes(state, s.bytes);
}

void BM_HostCopy(benchmark::State& state)
{
    Subject& s = subject(int(state.range(0)));
    const Vemra::Host::Document& d = *s.document;
    const std::ptrdiff_t rowBytes = 1024 * std::ptrdiff_t(d.planeCount() * d.bytesPerSample());
    std::vector<std::uint8_t> buffer(std::size_t(rowBytes) * 1024);
    for (auto _ : state) {
        for (const TestRect& r : tilesOf(d.width(), d.height()))
            d.readRect({r.top, r.left, r.bottom, r.right}, 0, d.planeCount() - 1, buffer.data(), rowBytes);
        benchmark::DoNotOptimize(buffer.data());
    }
    setBytes(state, s.bytes);
}

// 0: 5000 x 3000 RGB 8-bit; 1: 10000 x 10000 RGB 16-bit.
#define DOCUMENTS Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
BENCHMARK(BM_HostCopy)->DOCUMENTS;
BENCHMARK(BM_PlainWrite)->DOCUMENTS;
BENCHMARK(BM_ReadCommand)->DOCUMENTS;
BENCHMARK(BM_PlainRead)->DOCUMENTS;
BENCHMARK(BM_RestoreCommand)->DOCUMENTS;

} // namespace

BENCHMARK_MAIN();
