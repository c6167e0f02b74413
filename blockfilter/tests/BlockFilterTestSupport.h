#pragma once
// Shared pieces of the block filter's tests: the loaded module, document kinds and an
// independent reader of the read form.

#include "blockfilterharness/FilterHarness.h"
#include "blockfilterharness/TestBlockFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vemra::BlockFilter::Testing {

// One loaded module for the whole test program, as the host keeps it.
inline const FilterModule& module()
{
    static FilterModule loaded;
    return loaded;
}

struct DocumentKind {
    const char* name;
    Host::ColorMode mode;
    Host::SampleDepth depth;
    int hostMode;
    int colourPlanes;
};

inline const std::vector<DocumentKind>& allKinds()
{
    using Host::ColorMode;
    using Host::SampleDepth;
    static const std::vector<DocumentKind> kinds = {
        {"Gray8", ColorMode::Grayscale, SampleDepth::Bits8, 1, 1},
        {"RGB8", ColorMode::RGB, SampleDepth::Bits8, 3, 3},
        {"CMYK8", ColorMode::CMYK, SampleDepth::Bits8, 4, 4},
        {"Lab8", ColorMode::Lab, SampleDepth::Bits8, 9, 3},
        {"Gray16", ColorMode::Grayscale, SampleDepth::Bits16, 10, 1},
        {"RGB16", ColorMode::RGB, SampleDepth::Bits16, 11, 3},
        {"Lab16", ColorMode::Lab, SampleDepth::Bits16, 12, 3},
        {"CMYK16", ColorMode::CMYK, SampleDepth::Bits16, 13, 4},
        {"RGB32", ColorMode::RGB, SampleDepth::Float32, 16, 3},
        {"Gray32", ColorMode::Grayscale, SampleDepth::Float32, 17, 1},
    };
    return kinds;
}

// The read form as the test reads it, field by field, without the blockfile library.
struct ParsedReadFile {
    std::vector<std::int32_t> header; // the nine int32 fields
    std::vector<std::uint8_t> profile;
    std::vector<TestBlock> blocks;
};

// Parses the whole file; any inconsistency fails the calling test.
inline ParsedReadFile parseReadFile(const std::vector<std::uint8_t>& bytes, int planes, int bytesPerSample)
{
    ParsedReadFile file;
    for (std::size_t i = 0; i < 9; ++i)
        file.header.push_back(int32At(bytes, 4 * i));
    std::size_t at = 36;
    const std::size_t profileSize = std::size_t(file.header[5]);
    EXPECT_LE(at + profileSize, bytes.size());
    file.profile.assign(bytes.begin() + 36, bytes.begin() + std::ptrdiff_t(36 + profileSize));
    at += profileSize;
    for (std::int32_t b = 0; b < file.header[8]; ++b) {
        EXPECT_LE(at + 24, bytes.size());
        EXPECT_EQ(std::string(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4)), "BtxN");
        EXPECT_EQ(int32At(bytes, at + 4), 16);
        TestBlock block;
        block.rect = {int32At(bytes, at + 8), int32At(bytes, at + 12), int32At(bytes, at + 16), int32At(bytes, at + 20)};
        at += 24;
        const std::size_t size = std::size_t(block.rect.bottom - block.rect.top)
                                 * std::size_t(block.rect.right - block.rect.left) * std::size_t(planes * bytesPerSample);
        if (at + size > bytes.size()) {
            ADD_FAILURE() << "block " << b << " runs past the end of the file";
            return file;
        }
        block.pixels.assign(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + size));
        at += size;
        file.blocks.push_back(std::move(block));
    }
    EXPECT_EQ(at, bytes.size()) << "bytes after the last block";
    return file;
}

// True when every plane of both documents holds the same bytes.
inline bool samePixels(const Host::Document& a, const Host::Document& b)
{
    if (a.planeCount() != b.planeCount())
        return false;
    for (int p = 0; p < a.planeCount(); ++p) {
        const auto x = a.planeBytes(p);
        const auto y = b.planeBytes(p);
        if (x.size() != y.size() || !std::equal(x.begin(), x.end(), y.begin()))
            return false;
    }
    return true;
}

} // namespace Vemra::BlockFilter::Testing
