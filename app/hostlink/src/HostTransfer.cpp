/*
 * Carries a document from the host into a job and the result back, through a temporary block file
 * that the host-side filter fills or reads. Loading makes the file, plays the filter, reads the
 * blocks and deletes the file before the job is filled. Saving writes and measures the file first,
 * then resizes the document and plays the filter to put the pixels in. Return values mix host
 * errors with the filter's own codes; 0 is success.
 */
#include "hostlink/HostTransfer.h"

#include "blockfile/TempBlockFile.h"
#include "hostlink/AdobePluginLog.h"
#include "engine/DataUtils.h"
#include "hostlink/HostBlockFile.h"
#include "hostlink/HostCalls.h"
#include "hostlink/HostScopes.h"

#include "pluginapi/GrandisorTerms.h"
#include "pluginapi/PIHostTerms.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace BF = Vemra::BlockFile;

namespace {

// Used for failures found here and also compared with the filter's answer, so it must stay equal
// to the code the filter gives for a file failure.
constexpr int32_t resultFileFailure = 2;

// The first failing host call ends the operation with its error.
#define HOST_TRY(call)                                                                                                 \
    do {                                                                                                               \
        const OSErr error_ = (call);                                                                                   \
        if (error_ != 0)                                                                                               \
            return error_;                                                                                             \
    } while (0)

// Plays the block filter; its error value is the result. When it reports a file failure with
// the system's error number, that number goes to `systemError`.
int32_t playBlockFilter(int32_t command, const std::string& path, int* systemError = nullptr)
{
    // HOST_TRY can return from the middle of the function, so handles live in scope objects
    // instead of being freed at the end.
    ScopedHostDescriptor descriptor;
    HOST_TRY(hostDescriptorMake(descriptor.out()));
    HOST_TRY(hostDescriptorPutInteger(descriptor.get(), keyBlockCommand, command));
    HOST_TRY(hostDescriptorPutString(descriptor.get(), keyBlockFilePath, path.c_str()));
    DescriptorTypeID event = 0;
    HOST_TRY(hostControlStringIDToTypeID(kGrandisorBlockFilterEventID, &event));
    ScopedHostDescriptor result;
    HOST_TRY(hostControlPlay(result.out(), event, descriptor.get(), plugInDialogSilent));
    PIBoolean hasError = false;
    // Playing may succeed without a result descriptor. That, like a descriptor without the error
    // key, counts as success.
    if (result.get())
        HOST_TRY(hostDescriptorHasKey(result.get(), keyBlockFilterError, &hasError));
    if (!hasError)
        return 0;
    int32_t value = 0;
    HOST_TRY(hostDescriptorGetInteger(result.get(), keyBlockFilterError, &value));
    PIBoolean hasSystemError = false;
    HOST_TRY(hostDescriptorHasKey(result.get(), keyBlockFilterSystemError, &hasSystemError));
    // The system error is an extra beside the filter's error and is fetched just for callers that
    // asked. When absent, the caller's variable keeps its old value, so it should start at 0.
    if (hasSystemError && systemError) {
        int32_t number = 0;
        HOST_TRY(hostDescriptorGetInteger(result.get(), keyBlockFilterSystemError, &number));
        *systemError = number;
    }
    if (command == kBlockCommandWrite)
        qCDebug(logCategoryAdobePlugin(), "Grandisor subsidiary filter returned error %d", value);
    return value;
}

// Deletes a block file the program made: through the opened file when it still names it,
// else by name (a name that is no longer a regular file of ours is only unlinked).
void removeBlockFile(std::optional<BF::TempFile>& file, const std::string& path)
{
    if (file) {
        file->remove();
        file.reset();
    } else if (!path.empty()) {
        ::unlink(path.c_str());
    }
}

} // namespace

// An empty file name means that creating the file failed. Otherwise a full folder gets its own
// wording, and other errors are told as a file that cannot be written.
std::string describeBlockFileProblem(const BlockFileProblem& problem)
{
    const std::string because = " (" + std::string(std::strerror(problem.error)) + ")";
    if (problem.file.empty())
        return "no new file can be made in the temporary folder " + problem.folder + because;
    if (isFullFolder(problem))
        return "no space left in the temporary folder " + problem.folder + " for the file " + problem.file + because;
    return "the file " + problem.file + " in the temporary folder " + problem.folder + " cannot be written" + because;
}

// A used-up disk quota counts as full, as the user has to free space in either case.
bool isFullFolder(const BlockFileProblem& problem)
{
    return problem.error == ENOSPC || problem.error == EDQUOT;
}

// Turns the exception for a failed creation into an empty path, with the system's number in
// `error`. On success `error` is left alone.
std::string tempFilePath(int* error)
{
    try {
        return BF::createBlockFile();
    } catch (const std::system_error& e) {
        qCWarning(logCategoryAdobePlugin(), "No temporary block file: %s", e.what());
        if (error)
            *error = e.code().value();
        return {};
    }
}

// `path` is set before the filter is played, so after a failure it may still name a file; the
// caller has to delete it either way, as loadFromHost does.
int32_t subsidiaryFilterRead(std::string& path, BlockFileProblem* problem)
{
    int error = 0;
    path = tempFilePath(&error);
    if (path.empty()) {
        if (problem)
            *problem = {BF::temporaryDirectory(), {}, error};
        return resultFileFailure;
    }
    qCDebug(logCategoryAdobePlugin(), "Grandisor temp file: %s", path.c_str());
    const int32_t played = playBlockFilter(kBlockCommandRead, path, &error);
    // `error` is still 0 after the file was made, so a nonzero value here came from the filter.
    // Other failures leave `problem` as it was.
    if (played == resultFileFailure && error != 0 && problem)
        *problem = {BF::temporaryDirectory(), std::filesystem::path(path).filename().string(), error};
    return played;
}

int32_t subsidiaryFilterWrite(const std::string& path)
{
    return playBlockFilter(kBlockCommandWrite, path);
}

// Nearest neighbour will do, because saveToHost replaces the pixels right afterwards. Proportions
// are left unconstrained so that width and height are both taken as given.
int32_t resizeHostDocument(double resolution, int32_t width, int32_t height)
{
    ScopedHostDescriptor descriptor;
    HOST_TRY(hostDescriptorMake(descriptor.out()));
    HOST_TRY(hostDescriptorPutUnitFloat(descriptor.get(), keyWidth, unitPixels, width));
    HOST_TRY(hostDescriptorPutUnitFloat(descriptor.get(), keyHeight, unitPixels, height));
    HOST_TRY(hostDescriptorPutUnitFloat(descriptor.get(), keyResolution, unitDensity, resolution));
    HOST_TRY(hostDescriptorPutBoolean(descriptor.get(), keyConstrainProportions, false));
    HOST_TRY(hostDescriptorPutEnumerated(descriptor.get(), keyInterpolation, typeInterpolation, enumNearestNeighbor));
    ScopedHostDescriptor result;
    HOST_TRY(hostControlPlay(result.out(), eventImageSize, descriptor.get(), plugInDialogDontDisplay));
    return 0;
}

// The job is changed after the last check, so a failed load leaves its earlier contents in place.
int32_t loadFromHost(Vemra::DataUtils& job, BlockFileProblem* problem)
{
    const auto& log = logCategoryAdobePlugin();
    qCWarning(log, "loadFromHost.start");
    std::string path;
    const int32_t played = subsidiaryFilterRead(path, problem);
    std::optional<BF::TempFile> file;
    // The file has not been opened at this point, so removal goes by name.
    if (played != 0) {
        removeBlockFile(file, path);
        return played;
    }

    std::string reason;
    file = BF::TempFile::open(path, BF::TempFile::Access::Read, reason);
    // Stands for a failed open. If the file opens, readDocumentBlocks replaces it with its own
    // step, or with null for success.
    const char* step = "LFH.1";
    Vemra::HostLink::LoadedDocument document;
    if (file)
        step = Vemra::HostLink::readDocumentBlocks(file->fd(), file->size(), document, reason);
    // Comes before the step is examined, so the file goes after a good and a bad read alike.
    removeBlockFile(file, path);
    if (step) {
        qCWarning(log, "%s %s", step, reason.c_str());
        qCWarning(log, "loadFromHost ERROR : %s", step);
        return resultFileFailure;
    }

    // Format and profile describe the host document, not the image stored below, which may have
    // been converted to RGB. saveToHost uses them to convert back.
    job.pixelFormat = document.documentFormat;
    job.profile = document.documentProfile;
    job.sourcePyramid.assign(document.image);
    job.resolutionX = document.resolutionX;
    job.resolutionY = document.resolutionY;
    qCWarning(log, "loadFromHost(), dpiX = %d", job.resolutionX);
    qCWarning(log, "loadFromHost.end success");
    return 0;
}

// The order is fixed: write the file, check its size, resize the document, play the filter. The
// filter delivers pixels for the new size, so it has to come after the resize.
int32_t saveToHost(Vemra::DataUtils& job, BlockFileProblem* problem)
{
    const auto& log = logCategoryAdobePlugin();
    qCWarning(log, "saveToHost.start");
    int error = 0;
    const std::string path = tempFilePath(&error);
    // No return yet: with an empty path the file stays unopened and the check below ends the save.
    if (path.empty() && problem)
        *problem = {BF::temporaryDirectory(), {}, error};
    qCWarning(log, "STH.1 %s", path.c_str());
    std::string reason;
    std::optional<BF::TempFile> file;
    if (!path.empty())
        file = BF::TempFile::open(path, BF::TempFile::Access::Overwrite, reason);
    // Whatever happens below, the block file goes at the end.
    struct Guard {
        // References, so the destructor sees the file as it is on leaving. The guard is declared
        // after both objects and is therefore destroyed before them.
        std::optional<BF::TempFile>& file;
        const std::string& path;
        ~Guard() { removeBlockFile(file, path); }
    } guard{file, path};
    if (!file) {
        qCWarning(log, "STH.2 %s", reason.c_str());
        return resultFileFailure;
    }

    const Vemra::DataStorage::PixelPlane result(job.resultPyramid);
    const ISize size = result.size();
    qCWarning(log, "STH.3 New size: (%d x %d), dpi %d", size.width, size.height, job.resolutionX);
    // A channel count of 0 is a format that was never filled in, for instance by an unsupported
    // mode.
    if (size.width < 1 || size.height < 1 || job.pixelFormat.count == 0) {
        qCWarning(log, "STH.4 nothing to save");
        return resultFileFailure;
    }

    // The whole file is written and checked before the document changes, so that a failure
    // never leaves a resized document without its pixels.
    const int64_t expected = Vemra::HostLink::writeFormSize(size.width, size.height, job.pixelFormat.pixelSize);
    // `error` is still 0 here, since creating the file succeeded, so a later nonzero value comes
    // from writing.
    const char* step =
        Vemra::HostLink::writeResultBlocks(file->fd(), result, job.pixelFormat, job.profile, reason, &error);
    // The path is split at its last slash: /tmp/a.blk gives the folder /tmp and the file a.blk.
    if (step && error != 0 && problem)
        *problem = {path.substr(0, path.rfind('/')), path.substr(path.rfind('/') + 1), error};
    // Catches a file of the wrong length although no write reported an error.
    if (!step && file->size() != expected) {
        step = "STH.13";
        reason = "the block file does not hold the whole result";
    }
    if (step) {
        qCWarning(log, "%s %s", step, reason.c_str());
        return resultFileFailure;
    }
    qCWarning(log, "STH.13 Saved to file");

    if (resizeHostDocument(job.resolutionX, size.width, size.height) != 0) {
        qCWarning(log, "STH.4");
        return resultFileFailure;
    }
    // The block file must still exist while the filter reads it; the guard deletes it after this
    // call has returned.
    const int32_t restored = subsidiaryFilterWrite(path);
    qCWarning(log, "STH.14 %d", restored);
    return restored;
}
