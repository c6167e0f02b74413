/*
 * Plays the host program for window tests: it owns a document and a session, publishes the
 * session's suites as the current ones and answers the block filter's calls itself. A write
 * command is counted or refused without a look at its file. A read command puts the document into
 * the file at the path it was given. The tests choose the outcome through writeAnswer and
 * readAnswer, and can check the counts in plays and writes.
 */
#include "FakeHost.h"

#include "blockfile/BlockFileIO.h"
#include "blockfile/TempBlockFile.h"
#include "hostlink/HostCalls.h"
#include "hostprogram/FilterRun.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIErrors.h"

#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace WindowTest {

namespace BF = Vemra::BlockFile;
using Vemra::Host::ActionDescriptor;

namespace {

// The caller must pair the type with the matching name and version, since the suite arrives as an
// untyped pointer. A missing suite throws, which stops the host's construction.
template <class Suite>
const Suite* acquired(const char* name, int32_t version)
{
    const void* suite = nullptr;
    if (Vemra::Host::SuiteHost::basicSuite()->AcquireSuite(name, version, &suite) != kSPNoError)
        throw std::runtime_error(std::string("FakeHost: no suite ") + name);
    return static_cast<const Suite*>(suite);
}

// Fixed point with 16 fraction bits, rounded to the nearest step: 72 dpi becomes 4718592.
std::int32_t fixed16(double dpi)
{
    return std::int32_t(std::lround(dpi * 65536));
}

// The read form of the block file, as the filter writes it: header, profile, 1024-pixel blocks;
// cut short, the blocks that the header promises are missing.
bool writeDocument(int fd, const Vemra::Host::Document& doc, bool cutShort)
{
    const int planes = doc.planeCount();
    // Rounds up, so a partly filled block counts: a width of 1500 needs two blocks of 1024, a
    // width of 1024 just one.
    const std::int32_t across = (doc.width() + BF::blockSide - 1) / BF::blockSide;
    const std::int32_t down = (doc.height() + BF::blockSide - 1) / BF::blockSide;
    BF::Header header;
    header.width = doc.width();
    header.height = doc.height();
    header.mode = Vemra::Host::filterImageMode(doc.mode(), doc.depth());
    header.transparency = doc.hasTransparency() ? 1 : 0;
    header.profileSize = std::int32_t(doc.iccProfile().size());
    header.hResolution = fixed16(doc.resolution().horizontal);
    header.vResolution = fixed16(doc.resolution().vertical);
    header.blockCount = across * down;
    BF::BlockWriter writer(fd);
    if (!writer.writeHeader(header) || !writer.writeProfile(doc.iccProfile()))
        return false;
    if (cutShort)
        return writer.flush();
    std::vector<std::uint8_t> rows;
    for (std::int32_t top = 0; top < doc.height(); top += BF::blockSide) {
        for (std::int32_t left = 0; left < doc.width(); left += BF::blockSide) {
            // Blocks at the right and bottom edges are cut to the document: at a width of 1500 the
            // second one is 476 pixels wide.
            const BF::Rect rect{top, left, std::min(top + BF::blockSide, doc.height()),
                                std::min(left + BF::blockSide, doc.width())};
            // A row holds the samples of all planes without padding, and the buffer is resized for
            // each block because edge blocks are smaller.
            const std::size_t rowBytes = std::size_t(rect.width()) * planes * doc.bytesPerSample();
            rows.resize(rowBytes * rect.height());
            doc.readRect({rect.top, rect.left, rect.bottom, rect.right}, 0, planes - 1, rows.data(),
                         std::ptrdiff_t(rowBytes));
            if (!writer.beginBlock(rect) || !writer.writeRows(rows.data(), rect.height(), rowBytes, rowBytes))
                return false;
        }
    }
    return writer.flush();
}

} // namespace

FakeHost::FakeHost(Vemra::Host::Document document) : doc(std::move(document))
{
    // Built on the member, since the argument has been moved from by now.
    session = std::make_unique<Vemra::Host::HostSession>(doc);
    // The handler keeps a pointer to this object, so the host must stay where it is for as long as
    // the session can play the event.
    session->suites().setPlayHandler(session->blockFilterEvent(),
                                     [this](const ActionDescriptor& parameters, ActionDescriptor& result,
                                            PIDialogPlayOptions) { return playBlockFilter(parameters, result); });
    HostSuites suites;
    suites.basic = Vemra::Host::SuiteHost::basicSuite();
    suites.descriptor =
        acquired<PSActionDescriptorProcs>(kPSActionDescriptorSuiteName, kPSActionDescriptorSuiteVersion2);
    suites.control = acquired<PSActionControlProcs>(kPSActionControlSuiteName, kPSActionControlSuiteVersion2);
    suites.reference =
        acquired<PSActionReferenceProcs>(kPSActionReferenceSuiteName, kPSActionReferenceSuiteVersion2);
    setCurrentHostSuites(suites);
}

FakeHost::~FakeHost()
{
    // Takes back the suites set by the constructor, so that later code does not find those of a
    // host that is gone.
    setCurrentHostSuites({});
}

// Failures come back in two ways. A host error is the return value itself, while a failure of the
// filter returns 0 and puts an error code into the result, so a caller has to look at both.
OSErr FakeHost::playBlockFilter(const ActionDescriptor& parameters, ActionDescriptor& result)
{
    // Counts each call, even one refused below for a missing command or path; writes counts
    // accepted write commands.
    ++plays;
    const auto* command = parameters.get<std::int32_t>(keyBlockCommand);
    const auto* path = parameters.get<Vemra::Host::Text>(keyBlockFilePath);
    if (!command || !path)
        return kPIParamErr;
    if (*command == kBlockCommandWrite) {
        switch (writeAnswer) {
        case FilterWrite::FileFailure:
            result.put(keyBlockFilterError, {std::int32_t{kBlockFilterFileFailure}});
            return 0;
        case FilterWrite::HostError: return playError;
        case FilterWrite::Accept: ++writes; return 0;
        }
    }
    if (*command != kBlockCommandRead)
        return kPIParamErr;
    switch (readAnswer) {
    case FilterRead::ModeMismatch: result.put(keyBlockFilterError, {std::int32_t{kBlockFilterModeMismatch}}); return 0;
    case FilterRead::FullFolder:
        result.put(keyBlockFilterError, {std::int32_t{kBlockFilterFileFailure}});
        // The same file failure as elsewhere, with the system's error number added to tell a full
        // disk from other causes.
        result.put(keyBlockFilterSystemError, {std::int32_t{ENOSPC}});
        return 0;
    case FilterRead::HostError: return playError;
    case FilterRead::Blocks:
    // A damaged file is written and reported as a success, so it is left to the reader to notice
    // the missing blocks.
    case FilterRead::DamagedFile: break;
    }
    std::string reason;
    std::optional<BF::TempFile> file = BF::TempFile::open(path->bytes, BF::TempFile::Access::Overwrite, reason);
    // The file is closed last and its result counts too, so an error that shows up on closing is
    // also reported as a file failure.
    if (!file || !writeDocument(file->fd(), doc, readAnswer == FilterRead::DamagedFile) || !file->close()) {
        result.put(keyBlockFilterError, {std::int32_t{kBlockFilterFileFailure}});
        return 0;
    }
    return 0;
}

Vemra::Host::Document rgbDocument(int width, int height, double resolution)
{
    Vemra::Host::Document document(width, height, Vemra::Host::ColorMode::RGB, Vemra::Host::SampleDepth::Bits8, false);
    document.setResolution({resolution, resolution});
    for (int plane = 0; plane < document.planeCount(); ++plane) {
        std::span<std::uint8_t> bytes = document.planeBytes(plane);
        // Gives each plane its own gradient, so that mixed-up planes or rows show. At a width of
        // 100, byte 250 is 2 in the first plane, 5 in the second and 7 in the third; values wrap
        // at 256.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t((i * (plane + 1)) / std::size_t(width));
    }
    return document;
}

} // namespace WindowTest
