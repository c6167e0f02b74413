/*
 * Turns document pixels into block files for tests and supplies the file helpers around them. A
 * document is cut into tiles of at most 1024 x 1024, each tile's samples are gathered pixel by
 * pixel, and the file is a count followed by one record per block, with its integers
 * little-endian. TempFolder points TMPDIR at a fresh folder while it lives.
 */
#include "blockfilterharness/TestBlockFiles.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

namespace Vemra::BlockFilter::Testing {

void appendInt32(std::vector<std::uint8_t>& out, std::int32_t value)
{
    // Shifting the unsigned value gives the same byte order on every machine, for negative numbers
    // too: 1030 (0x406) becomes 06 04 00 00.
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(v >> shift));
}

std::int32_t int32At(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    if (offset + 4 > bytes.size())
        throw std::runtime_error("int32At: beyond the end");
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes[offset + std::size_t(i)];
    return static_cast<std::int32_t>(v);
}

void appendBlock(std::vector<std::uint8_t>& out, const TestBlock& block)
{
    for (char c : {'B', 't', 'x', 'N'})
        out.push_back(std::uint8_t(c));
    appendInt32(out, 16);
    appendInt32(out, block.rect.top);
    appendInt32(out, block.rect.left);
    appendInt32(out, block.rect.bottom);
    appendInt32(out, block.rect.right);
    // The record has no pixel byte count; a reader must work it out from the rectangle, the planes
    // and the sample size.
    out.insert(out.end(), block.pixels.begin(), block.pixels.end());
}

std::vector<std::uint8_t> encodeWriteFile(const std::vector<TestBlock>& blocks, std::optional<std::int32_t> count)
{
    std::vector<std::uint8_t> out;
    // A given count is written as it stands, even when it disagrees with the blocks that follow.
    appendInt32(out, count.value_or(std::int32_t(blocks.size())));
    for (const TestBlock& b : blocks)
        appendBlock(out, b);
    return out;
}

std::vector<std::uint8_t> pixelsOf(const Host::Document& d, const TestRect& r)
{
    const std::size_t bytes = std::size_t(d.bytesPerSample());
    const int planes = d.planeCount();
    const std::size_t width = std::size_t(r.right - r.left);
    std::vector<std::uint8_t> out(std::size_t(r.bottom - r.top) * width * std::size_t(planes) * bytes);
    std::uint8_t* o = out.data();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            for (int p = 0; p < planes; ++p) {
                // The planes are stored apart and come out interleaved. In a 1030-wide 8-bit
                // plane, row 2, column 1029 is at byte 2 * 1030 + 1029 = 3089.
                const std::size_t at = (std::size_t(y) * std::size_t(d.width()) + std::size_t(x)) * bytes;
                std::memcpy(o, d.planeBytes(p).data() + at, bytes);
                o += bytes;
            }
    return out;
}

std::vector<TestRect> tilesOf(int width, int height)
{
    std::vector<TestRect> tiles;
    // 1030 x 3 gives {0, 0, 3, 1024} and {0, 1024, 3, 1030}; a zero width or height gives no
    // tiles.
    for (int top = 0; top < height; top += 1024)
        for (int left = 0; left < width; left += 1024)
            tiles.push_back({top, left, std::min(top + 1024, height), std::min(left + 1024, width)});
    return tiles;
}

std::vector<TestBlock> blocksOf(const Host::Document& d)
{
    std::vector<TestBlock> blocks;
    for (const TestRect& r : tilesOf(d.width(), d.height()))
        blocks.push_back({r, pixelsOf(d, r)});
    return blocks;
}

void fillPattern(Host::Document& d, std::uint32_t seed)
{
    for (int p = 0; p < d.planeCount(); ++p) {
        // The plane number enters the state so that planes differ. The xorshift below never leaves
        // 0; the 1 keeps seed 0 on plane 0 away from it.
        std::uint32_t state = seed * 2654435761u + std::uint32_t(p) * 40503u + 1u;
        auto next = [&] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        switch (d.depth()) {
        case Host::SampleDepth::Bits8:
            for (auto& s : d.plane<std::uint8_t>(p))
                s = std::uint8_t(next());
            break;
        case Host::SampleDepth::Bits16:
            for (auto& s : d.plane<std::uint16_t>(p))
                s = std::uint16_t(next() % (Host::hostMax16 + 1u));
            break;
        case Host::SampleDepth::Float32:
            for (auto& s : d.plane<float>(p))
                s = float(next() % 65536u) / 65535.0f;
            break;
        }
    }
}

std::vector<std::uint8_t> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("readFileBytes: cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Buffered bytes may fail only when flushed; a failed open is caught here too.
    if (!out.flush())
        throw std::runtime_error("writeFileBytes: cannot write " + path);
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the X's in place, so the folder's name is read from this string afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "blockfilter-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("TempFolder: mkdtemp failed");
    folder = pattern;
    if (const char* old = std::getenv("TMPDIR"))
        previousTmpdir = old;
    setenv("TMPDIR", folder.c_str(), 1);
}

TempFolder::~TempFolder()
{
    if (previousTmpdir)
        setenv("TMPDIR", previousTmpdir->c_str(), 1);
    else
        unsetenv("TMPDIR");
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string TempFolder::blockPath(const std::string& unique) const
{
    return folder + "/grandisor-blocks-" + unique;
}

} // namespace Vemra::BlockFilter::Testing
