/*
 * Runs the start selector and holds the helpers that both commands share. Execute takes the
 * current record, refuses a mode mismatch, reads the command and path, turns the record into an
 * ImageLayout and passes that to readBlocks or writeBlocks. Problems found here travel to the
 * program in the descriptor that reportError builds, while the selector itself still answers
 * kPINoErr; only a failure to get the parameters comes back as an error result.
 */
#include "BlockFilter.h"
#include "FilterHost.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

#include <limits>
#include <optional>

using namespace Vemra::BlockFilter;
using Vemra::BlockFile::Rect;

namespace {

// The document as the record describes it, or nothing when the filter cannot move its pixels
// (a mode without colour planes, a depth other than 8, 16 or 32 bits, an empty size, or more
// blocks than the file can count).
std::optional<ImageLayout> describeImage(const FilterRecord& record)
{
    const int colourPlanes = Vemra::BlockFile::colourPlanesForMode(record.imageMode);
    if (colourPlanes < 0)
        return std::nullopt;
    if (record.depth != 8 && record.depth != 16 && record.depth != 32)
        return std::nullopt;
    ImageLayout image;
    image.mode = record.imageMode;
    image.transparency = record.inTransparencyMask != 0;
    // The entry point turns on PluginUsing32BitCoordinates whenever bigDocumentData exists, so
    // this test agrees with what the host was told. Changing one without the other would put the
    // rectangles in fields the host does not read.
    image.uses32BitCoordinates = record.bigDocumentData != nullptr;
    // Transparency counts as one more plane after the colours: mode 11 with transparency at depth
    // 16 gives 3 + 1 = 4 planes of 2 bytes, so 8 bytes for a pixel.
    image.pixels.planes = colourPlanes + (image.transparency ? 1 : 0);
    image.pixels.bytesPerSample = record.depth / 8;
    if (image.uses32BitCoordinates) {
        image.pixels.width = record.bigDocumentData->wholeSize32.h;
        image.pixels.height = record.bigDocumentData->wholeSize32.v;
    } else {
        image.pixels.width = record.wholeSize.h;
        image.pixels.height = record.wholeSize.v;
    }
    if (image.pixels.width < 1 || image.pixels.height < 1)
        return std::nullopt;
    // The read form counts its blocks in an int32.
    if (Vemra::BlockFile::blockCountFor(image.pixels.width, image.pixels.height) > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return image;
}

PIRect16 toRect16(const Rect& r)
{
    // A document without 32-bit coordinates has a 16-bit size, so every block rectangle fits.
    return {std::int16_t(r.top), std::int16_t(r.left), std::int16_t(r.bottom), std::int16_t(r.right)};
}

PIRect32 toRect32(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

} // namespace

namespace Vemra::BlockFilter {

void reportError(std::int32_t value, int systemError)
{
    FilterRecord* record = currentRecord();
    if (!record || !record->descriptorParameters)
        return;
    // The token is opened before the old descriptor is touched, so if the host cannot give one the
    // event's parameters stay as they were.
    PIWriteDescriptor token = openWriteDescriptor();
    if (!token)
        return;
    putInteger(token, keyBlockFilterError, value);
    if (systemError != 0)
        putInteger(token, keyBlockFilterSystemError, systemError);
    PIDescriptorParameters& parameters = *record->descriptorParameters;
    if (parameters.descriptor)
        disposeHandle(parameters.descriptor);
    // Cleared because the handle has just been given back. If the host has no close procedure
    // nothing is stored, and the field stays null instead of naming a freed handle.
    parameters.descriptor = nullptr;
    closeWriteDescriptor(token, &parameters.descriptor);
}

std::optional<BlockFile::TempFile> openBlockFile(const std::string& path, BlockFile::TempFile::Access access)
{
    std::string reason;
    std::optional<BlockFile::TempFile> file = BlockFile::TempFile::open(path, access, reason);
    if (!file)
        reportError(kBlockFilterFileFailure);
    return file;
}

// The result passes straight through, so a caller can report, clean up and return in one
// statement. The caller hands over the system error as a value, so nothing that remove() does can
// change what is reported.
OSErr abandonBlockFile(BlockFile::TempFile& file, OSErr result, int systemError)
{
    reportError(kBlockFilterFileFailure, systemError);
    file.remove();
    return result;
}

void setRects(FilterRecord& record, const ImageLayout& image, const Rect& in, const Rect& out)
{
    if (image.uses32BitCoordinates) {
        record.bigDocumentData->inRect32 = toRect32(in);
        record.bigDocumentData->outRect32 = toRect32(out);
    } else {
        record.inRect = toRect16(in);
        record.outRect = toRect16(out);
    }
}

void setPlanes(FilterRecord& record, const ImageLayout& image)
{
    record.inLoPlane = 0;
    // Plane ranges include both ends, so 4 planes are 0 to 3. describeImage lets through only
    // modes with colour planes, which keeps this from falling below 0.
    record.inHiPlane = std::int16_t(image.pixels.planes - 1);
    record.outLoPlane = 0;
    record.outHiPlane = std::int16_t(image.pixels.planes - 1);
}

} // namespace Vemra::BlockFilter

// Needs a current record that is not null; runSelector sets and checks it before calling.
OSErr Execute()
{
    FilterRecord* record = currentRecord();
    // The two modes differ when only some colour channels are selected. The host would then not
    // deliver the planes of the whole document, so no block is moved.
    if (record->documentInfo && record->documentInfo->imageMode != record->imageMode) {
        reportError(kBlockFilterModeMismatch);
        return kPINoErr;
    }
    // Starts as neither command, so parameters without a command key do nothing.
    std::int32_t command = -1;
    std::string path;
    if (const OSErr err = GetParameters(command, path))
        return err;
    if (command != CMD_READ_BLOCKS && command != CMD_WRITE_BLOCKS)
        return kPINoErr;
    // Comes after the command check, so an unknown command leaves the descriptor alone even for a
    // document that could not be handled.
    const std::optional<ImageLayout> image = describeImage(*record);
    if (!image) {
        reportError(kBlockFilterFileFailure);
        return kPINoErr;
    }
    return command == CMD_READ_BLOCKS ? readBlocks(*record, *image, path) : writeBlocks(*record, *image, path);
}
