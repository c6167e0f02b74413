// CMD_READ_BLOCKS: the document's header, profile and pixels into the block file.

#include "BlockFilter.h"
#include "FilterHost.h"

#include "blockfile/BlockFileIO.h"
#include "blockfile/TempBlockFile.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

#include <algorithm>
#include <cerrno>
#include <span>

namespace Vemra::BlockFilter {

namespace {

using BlockFile::BlockWriter;
using BlockFile::Rect;
using BlockFile::TempFile;

// The profile bytes the host really holds: never more than its handle, none without data.
std::int32_t profileBytes(const FilterRecord& record)
{
    if (!record.iCCprofileData || record.iCCprofileSize <= 0)
        return 0;
    return std::max(0, std::min(record.iCCprofileSize, handleSize(record.iCCprofileData)));
}

bool writeProfile(const FilterRecord& record, std::int32_t size, BlockWriter& writer)
{
    if (size == 0)
        return true;
    const void* bytes = lockHandle(record.iCCprofileData);
    if (!bytes)
        return false;
    const bool ok = writer.writeProfile({static_cast<const std::uint8_t*>(bytes), std::size_t(size)});
    unlockHandle(record.iCCprofileData);
    return ok;
}

// The input the host delivered for a block must hold every row the block needs.
bool inputHolds(const FilterRecord& record, std::int64_t rowBytes)
{
    return record.inData && record.inRowBytes >= rowBytes;
}

} // namespace

OSErr readBlocks(FilterRecord& record, const ImageLayout& image, const std::string& path)
{
    std::optional<TempFile> file = openBlockFile(path, TempFile::Access::Overwrite);
    if (!file)
        return kPINoErr;
    auto errorExit = [&](OSErr result) { return abandonBlockFile(*file, result); };
    // A write the system refused (a full temporary folder) goes back with its reason.
    BlockWriter writer(file->fd());
    auto writeFailed = [&] { return abandonBlockFile(*file, kPINoErr, writer.systemError()); };

    const BlockFile::PixelLayout& pixels = image.pixels;
    const std::int64_t blockCount = BlockFile::blockCountFor(pixels.width, pixels.height);
    BlockFile::Header header;
    header.width = pixels.width;
    header.height = pixels.height;
    header.mode = image.mode;
    header.transparency = image.transparency ? 1 : 0;
    header.profileSize = profileBytes(record);
    header.hResolution = record.imageHRes;
    header.vResolution = record.imageVRes;
    header.blockCount = std::int32_t(blockCount);

    if (!writer.writeHeader(header) || !writeProfile(record, header.profileSize, writer))
        return writeFailed();

    setPlanes(record, image);
    // Only input is asked for: reading must leave the document as it is, whatever a host
    // would do with an output buffer.
    for (std::int64_t i = 0; i < blockCount; ++i) {
        const Rect rect = BlockFile::blockRect(i, pixels.width, pixels.height);
        setRects(record, image, rect, Rect{});
        if (const OSErr err = advanceState())
            return errorExit(err);
        const std::int64_t rowBytes = pixels.rowBytes(rect);
        if (!inputHolds(record, rowBytes))
            return errorExit(kPINoErr);
        if (!writer.beginBlock(rect)
            || !writer.writeRows(static_cast<const std::uint8_t*>(record.inData), rect.height(),
                                 std::size_t(rowBytes), record.inRowBytes))
            return writeFailed();
    }
    if (!writer.flush())
        return writeFailed();
    if (!file->close())
        return abandonBlockFile(*file, kPINoErr, errno);
    return kPINoErr;
}

} // namespace Vemra::BlockFilter
