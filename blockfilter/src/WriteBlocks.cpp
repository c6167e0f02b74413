// CMD_WRITE_BLOCKS: pixel blocks from the block file back into the document.

#include "BlockFilter.h"
#include "FilterHost.h"

#include "blockfile/BlockFileIO.h"
#include "blockfile/TempBlockFile.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

#include <cstring>
#include <vector>

namespace Vemra::BlockFilter {

namespace {

using BlockFile::BlockReader;
using BlockFile::Rect;
using BlockFile::TempFile;

bool outputHolds(const FilterRecord& record, std::int64_t rowBytes)
{
    return record.outData && record.outRowBytes >= rowBytes;
}

} // namespace

OSErr writeBlocks(FilterRecord& record, const ImageLayout& image, const std::string& path)
{
    std::optional<TempFile> file = openBlockFile(path, TempFile::Access::Read);
    if (!file)
        return kPINoErr;
    auto errorExit = [&](OSErr result) { return abandonBlockFile(*file, result); };

    BlockReader reader(file->fd(), file->size());
    std::int32_t blockCount = 0;
    if (!reader.readCount(blockCount))
        return errorExit(kPINoErr);
    setPlanes(record, image);

    // Each block is read whole and checked before the host is asked for its output buffer, so
    // a bad block never reaches the document and no row lands outside the host's buffer.
    std::vector<std::uint8_t> pixels;
    for (std::int32_t i = 0; i < blockCount; ++i) {
        Rect rect;
        if (!reader.readBlock(image.pixels, rect, pixels))
            return errorExit(kPINoErr);
        setRects(record, image, Rect{}, rect);
        if (const OSErr err = advanceState())
            return errorExit(err);
        const std::int64_t rowBytes = image.pixels.rowBytes(rect);
        if (!outputHolds(record, rowBytes))
            return errorExit(kPINoErr);
        auto* out = static_cast<std::uint8_t*>(record.outData);
        for (std::int64_t y = 0; y < rect.height(); ++y)
            std::memcpy(out + y * record.outRowBytes, pixels.data() + y * rowBytes, std::size_t(rowBytes));
    }
    file->remove();
    return kPINoErr;
}

} // namespace Vemra::BlockFilter
