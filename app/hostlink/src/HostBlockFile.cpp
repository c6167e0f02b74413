/*
 * Moves a document's pixels between a block file and the pixel planes the engine works on. Reading
 * checks the header, profile and grid of blocks, brings samples to the store's scale, and converts
 * CMYK and Lab into RGB; writing takes the same steps backwards, block by block. The format and
 * profile kept in LoadedDocument are what the writer needs later to get back to the document's own
 * space. Both directions return null on success, or a step code with the reason filled in.
 */
#include "hostlink/HostBlockFile.h"

#include "blockfile/BlockFileIO.h"
#include "datastorage/PlaneTransfer.h"
#include "hostlink/ColourConversion.h"
#include "hostlink/HostPixels.h"
#include "pixelformat/ColorFormatCode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Vemra::HostLink {

using DataStorage::PixelFormat;
using DataStorage::PixelPlane;
using DataStorage::ProfileRef;
namespace BF = Vemra::BlockFile;

namespace {

// These codes are compared with PixelFormat::commonType and passed to the pixel converters, so
// they must keep the values used there.
constexpr int type8 = -1;
constexpr int type16 = -2;
constexpr int typeFloat = -3;
// Bit position of alpha in a channel mask; modelOfFormat clears it before comparing colours.
constexpr int alphaId = 13;

struct HostMode {
    int32_t mode;
    int model;
    int type;
};

// Modes absent from this table are refused by readDocumentBlocks. CMYK and Lab have no float row,
// which is why invertColours needs just an 8-bit and a 16-bit branch.
constexpr HostMode hostModes[] = {
    {1, ColorModelGray, type8},  {3, ColorModelRGB, type8},       {4, ColorModelCMYK, type8},
    {9, ColorModelLab, type8},   {10, ColorModelGray, type16},    {11, ColorModelRGB, type16},
    {12, ColorModelLab, type16}, {13, ColorModelCMYK, type16},    {16, ColorModelRGB, typeFloat},
    {17, ColorModelGray, typeFloat},
};

// The pointer refers to the constant table, so it stays valid and is not to be freed. Null means
// an unsupported mode.
const HostMode* findMode(int32_t mode)
{
    for (const HostMode& m : hostModes)
        if (m.mode == mode)
            return &m;
    return nullptr;
}

// The colour model of a store format by its colour channels; none for a mixture.
int modelOfFormat(const PixelFormat& format)
{
    // With the alpha bit cleared, RGB with and without transparency give the same model. The
    // comparison is exact, so an extra or lacking colour channel ends in ColorModelNone.
    const unsigned colour = format.channelMask() & ~(1u << alphaId);
    for (int model : {ColorModelGray, ColorModelRGB, ColorModelCMYK, ColorModelLab})
        if (colour == channel_mask_of_model(model, false))
            return model;
    return ColorModelNone;
}

// The value is 16.16 fixed point: 19660800 / 65536 gives 300. Halves round away from zero, so
// 4751360, which is 72.5, becomes 73.
int32_t roundResolution(int32_t fixed1616)
{
    return int32_t(std::lround(double(fixed1616) / 65536.0));
}

// The host keeps CMYK as 255 (or 32768) = no ink; the store and the colour engine as ink.
void invertColours(uint8_t* pixels, int64_t count, const PixelFormat& format)
{
    // The first four samples of a pixel are the inks. The step is the whole pixel, so an alpha
    // sample after them is passed over and keeps its value. Applying the function twice restores
    // the input, which lets reading and writing share it.
    const int colours = 4;
    if (format.commonType == type8) {
        const int64_t step = format.pixelSize;
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < colours; ++c)
                pixels[i * step + c] = uint8_t(255 - pixels[i * step + c]);
    } else {
        // This branch expects the store's full 0 to 65535 scale, not the host's 0 to 32768. It
        // therefore runs after host_to_internal_pixels on reading and before
        // internal_to_host_pixels on writing. Host white, 32768, is first scaled to 65535 and then
        // becomes 0, no ink.
        auto* samples = reinterpret_cast<uint16_t*>(pixels);
        const int64_t step = format.pixelSize / 2;
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < colours; ++c)
                samples[i * step + c] = uint16_t(65535 - samples[i * step + c]);
    }
}

PixelPlane::Rect planeRect(const BF::Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// An absent profile, one that does not load and one made for another model all give an empty
// reference; none of them fails the read by itself. Gray and RGB then fall back on the working
// profile.
ProfileRef parseProfile(const std::vector<uint8_t>& bytes, int model)
{
    if (bytes.empty())
        return {};
    CMM::cProfile::ptr_t profile(new CMM::cProfile);
    if (!profile->LoadFromMemory(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()))
        || !profileFitsModel(*profile, model))
        return {};
    return ProfileRef(profile.get());
}

} // namespace

// An unknown mode gives a default-constructed format instead of an error.
PixelFormat pixelFormatForHostMode(int32_t mode, bool transparency)
{
    const HostMode* m = findMode(mode);
    if (!m)
        return PixelFormat();
    return PixelFormat(channel_mask_of_model(m->model, transparency), m->type);
}

// Fills `out` at the very end, so a failed read leaves the caller's document as it was.
const char* readDocumentBlocks(int fd, int64_t fileSize, LoadedDocument& out, std::string& reason)
{
    BF::BlockReader reader(fd, fileSize);
    if (fileSize < BF::headerSize) {
        reason = "the file is shorter than its header";
        return "LFH.2";
    }
    BF::Header header;
    if (!reader.readHeader(header)) {
        reason = reader.problem();
        return "LFH.3";
    }
    // An unknown mode shares the step code LFH.3 with an unreadable header; the reason tells them
    // apart.
    const HostMode* mode = findMode(header.mode);
    if (!mode) {
        reason = "the document's mode is not one the program takes";
        return "LFH.3";
    }
    const bool alpha = header.transparency != 0;
    const PixelFormat hostFormat = pixelFormatForHostMode(header.mode, alpha);

    std::vector<uint8_t> profileBytes;
    if (header.profileSize != 0 && !reader.readProfile(header.profileSize, profileBytes)) {
        reason = reader.problem();
        return "LFH.5";
    }
    const ProfileRef documentProfile = parseProfile(profileBytes, mode->model);

    // The image the engine works on: gray and RGB in their own model (float as 16-bit), CMYK
    // and Lab converted into RGB in the working profile.
    const bool converted = mode->model == ColorModelCMYK || mode->model == ColorModelLab;
    const int workModel = converted ? ColorModelRGB : mode->model;
    const int workType = mode->type == type8 ? type8 : type16;
    // Gray and RGB keep the document's own profile, so their numbers need no colour conversion.
    // For converted models this stays empty and the working RGB profile is taken below.
    ProfileRef workProfile = converted ? ProfileRef() : documentProfile;
    if (!workProfile)
        workProfile = workingProfileFor(workModel);
    const PixelFormat workFormat(channel_mask_of_model(workModel, alpha), workType);
    // Asked before the planes are allocated and the blocks read, so an impossible conversion costs
    // little.
    if (converted && !canConvertColours(hostFormat, documentProfile, workFormat, workProfile)) {
        reason = "no colour conversion from the document's profile into the working profile";
        return "LFH.11";
    }

    // Everything the header promises is in the file (checked by readHeader), so the planes'
    // size is bounded by the file's. CMYK and Lab are first read in their own space.
    const ::ISize size{header.width, header.height};
    PixelPlane image(workFormat, size, workProfile);
    PixelPlane document;
    if (converted)
        document = PixelPlane(hostFormat, size, documentProfile);
    PixelPlane& blocksTarget = converted ? document : image;

    // The layout describes samples as they lie in the file. For a float document that is the float
    // size, although the work image holds 16-bit samples.
    const BF::PixelLayout layout{header.width, header.height, hostFormat.count,
                                 int(DataStorage::elementSize(mode->type))};
    // Rounds up, so a width of one pixel more than blockSide gives two columns. The 64-bit sum
    // keeps a width near the int32 limit from overflowing.
    const int64_t columns = (int64_t{header.width} + BF::blockSide - 1) / BF::blockSide;
    std::vector<bool> seen(size_t(header.blockCount), false);
    std::vector<uint8_t> pixels;
    for (int32_t i = 0; i < header.blockCount; ++i) {
        BF::Rect rect;
        if (!reader.readBlock(layout, rect, pixels)) {
            reason = reader.problem();
            return pixels.empty() && reader.position() < fileSize ? "LFH.7" : "LFH.10";
        }
        // Each block is one whole cell of the grid, and no cell comes twice: together they
        // cover the image.
        const int64_t cell = int64_t{rect.top / BF::blockSide} * columns + rect.left / BF::blockSide;
        // The cell number comes from the top left corner by integer division, so a shifted or
        // wrongly sized block can still land on a valid number; comparing with blockRect catches
        // it. The range test must stay first, because the cell then indexes `seen`. As blockCount
        // distinct cells are required, a finished loop has filled every one.
        if (cell < 0 || cell >= header.blockCount || rect != BF::blockRect(cell, header.width, header.height)
            || seen[size_t(cell)]) {
            reason = "a block is not one whole cell of the image's grid, or comes twice";
            return "LFH.9";
        }
        seen[size_t(cell)] = true;

        // Counts pixels, while the converter below counts samples: 100 pixels of CMYK with alpha
        // make 500 samples.
        const int64_t count = rect.width() * rect.height();
        if (mode->type == type16)
            host_to_internal_pixels(pixels.data(), pixels.data(), type16, type16, int32_t(count * hostFormat.count));
        if (mode->model == ColorModelCMYK)
            invertColours(pixels.data(), count, hostFormat);
        // The row stride is the block's own width, not blockSide, as the narrower blocks at the
        // right edge are packed without padding.
        tSetData(blocksTarget, planeRect(rect), pixels.data(), unsigned(rect.width() * hostFormat.pixelSize),
                 hostFormat);
    }
    // Runs once, after the last block, since the source plane is incomplete until then.
    if (converted)
        image.convertFrom(document, document.rect(), {0, 0});

    // The document's format is handed on, not the work format, so that writeResultBlocks can
    // recover model and sample type from it.
    out.documentFormat = hostFormat;
    out.documentProfile = documentProfile;
    out.resolutionX = roundResolution(header.hResolution);
    out.resolutionY = roundResolution(header.vResolution);
    out.image = std::move(image);
    return nullptr;
}

// Must follow the layout writeResultBlocks produces, because saveToHost compares the result with
// the real file size. The 4 is the leading block count; a 10 x 10 block of 3-byte pixels then adds
// its prefix and 300 bytes.
int64_t writeFormSize(int32_t width, int32_t height, int64_t pixelBytes)
{
    int64_t total = 4;
    const int64_t blocks = BF::blockCountFor(width, height);
    for (int64_t i = 0; i < blocks; ++i) {
        const BF::Rect r = BF::blockRect(i, width, height);
        total += int64_t(BF::blockPrefixSize) + r.width() * r.height() * pixelBytes;
    }
    return total;
}

// `writeError` receives a value just when the writer reports a system error. A refused conversion
// leaves it untouched, so the caller should set it to 0 beforehand.
const char* writeResultBlocks(int fd, const PixelPlane& result, const PixelFormat& documentFormat,
                              const ProfileRef& documentProfile, std::string& reason, int* writeError)
{
    const auto writeFailed = [&](const BF::BlockWriter& writer) {
        reason = writer.problem();
        if (const int error = writer.systemError()) {
            reason += std::string(": ") + std::strerror(error);
            if (writeError)
                *writeError = error;
        }
    };
    // The host's mode number is not passed in, so the model is worked out from the channel mask.
    const int model = modelOfFormat(documentFormat);
    const int type = documentFormat.commonType;
    const bool converted = model == ColorModelCMYK || model == ColorModelLab;

    // CMYK and Lab: each block of the result is converted back into the document's space and
    // profile.
    if (converted && !canConvertColours(result.pixelFormat(DataStorage::MaskAllSlots), result.profile(),
                                        documentFormat, documentProfile)) {
        reason = "no colour conversion from the result into the document's profile";
        return "STH.11";
    }

    const ::ISize size = result.size();
    BF::BlockWriter writer(fd);
    const int64_t blocks = BF::blockCountFor(size.width, size.height);
    if (!writer.writeCount(int32_t(blocks))) {
        writeFailed(writer);
        return "STH.6";
    }
    // Sized for a full block and reused; edge blocks fill just the front of it.
    std::vector<uint8_t> pixels(size_t(int64_t{documentFormat.pixelSize} * BF::blockSide * BF::blockSide));
    for (int64_t i = 0; i < blocks; ++i) {
        const BF::Rect rect = BF::blockRect(i, size.width, size.height);
        const int64_t count = rect.width() * rect.height();
        const unsigned rowBytes = unsigned(rect.width() * documentFormat.pixelSize);
        if (converted) {
            // Converting block by block keeps one block in the document's space at a time, instead
            // of a second whole image.
            PixelPlane block(documentFormat, {int(rect.width()), int(rect.height())}, documentProfile);
            block.convertFrom(result, planeRect(rect), {0, 0});
            tGetData(block, block.rect(), pixels.data(), rowBytes, documentFormat);
            if (model == ColorModelCMYK)
                invertColours(pixels.data(), count, documentFormat);
        } else {
            tGetData(result, planeRect(rect), pixels.data(), rowBytes, documentFormat);
        }
        // Scaling to the host's range comes last, the mirror of reading, where it comes first.
        if (type == type16)
            internal_to_host_pixels(pixels.data(), pixels.data(), type16, type16, int32_t(count * documentFormat.count));
        if (!writer.beginBlock(rect) || !writer.writeRows(pixels.data(), rect.height(), rowBytes, rowBytes)) {
            writeFailed(writer);
            return "STH.12";
        }
    }
    // Bytes the writer still holds go out here, so success cannot be reported, nor the file size
    // checked, before this call.
    if (!writer.flush()) {
        writeFailed(writer);
        return "STH.12";
    }
    return nullptr;
}

} // namespace Vemra::HostLink
