#pragma once
// Block files made and read by the tests' own code, written apart from the blockfile library
// so that the filter is checked against a second reading of the format. Also documents filled
// with known samples and a temporary folder that serves as TMPDIR.
//
// Failures throw std::runtime_error. Host thread only.

#include "host/Document.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Vemra::BlockFilter::Testing {

struct TestRect {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
    bool operator==(const TestRect&) const = default;
};

struct TestBlock {
    TestRect rect;
    std::vector<std::uint8_t> pixels; // rows of interleaved planes, no padding
};

void appendInt32(std::vector<std::uint8_t>& out, std::int32_t value);
std::int32_t int32At(std::span<const std::uint8_t> bytes, std::size_t offset);

// Tag, 16, rectangle, pixels.
void appendBlock(std::vector<std::uint8_t>& out, const TestBlock& block);
// The write form: the count (default: the number of blocks), then the blocks.
std::vector<std::uint8_t> encodeWriteFile(const std::vector<TestBlock>& blocks,
                                          std::optional<std::int32_t> count = std::nullopt);

// The pixels of a rectangle taken sample by sample from the document's planes.
std::vector<std::uint8_t> pixelsOf(const Host::Document& document, const TestRect& rect);
// The 1024 x 1024 tiles of the document, rows top to bottom, left to right.
std::vector<TestRect> tilesOf(int width, int height);
std::vector<TestBlock> blocksOf(const Host::Document& document);

// Fills every plane with samples that depend on the seed, the plane and the position, within
// the depth's range (16-bit: 0..32768; float: 0..1).
void fillPattern(Host::Document& document, std::uint32_t seed);

std::vector<std::uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);
bool fileExists(const std::string& path);

// A fresh folder that is TMPDIR for the object's life; removed with its contents at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return folder; }
    // A path in the folder with the block-file prefix.
    std::string blockPath(const std::string& unique = "test01") const;

private:
    std::string folder;
    std::optional<std::string> previousTmpdir;
};

} // namespace Vemra::BlockFilter::Testing
