/*
 * Carries out one command-line job from arguments to exit status: read the image, run the plug-in
 * on it in memory, write the result. Checks on options, files and formats come before the plug-ins
 * are loaded, so that a bad request fails early. The session's results for reload, the work itself
 * and unload are then judged in that order, and only after that are the record and the output
 * image written. A failing step prints its reason and returns its own status; exceptions that no
 * step handles end in runHostProgram.
 */
#include "hostprogram/HostProgram.h"

#include "host/ImageFile.h"
#include "host/TemporaryOutput.h"
#include "hostprogram/CommandLine.h"
#include "hostprogram/DescriptorText.h"
#include "hostprogram/HeldFiles.h"
#include "hostprogram/HostSession.h"
#include "hostprogram/Interruption.h"
#include "hostprogram/PluginModule.h"
#include "hostprogram/ScriptParameters.h"
#include "hostprogram/TemporaryFolders.h"

#include "pluginapi/PIErrors.h"

#include <cstdlib>
#include <optional>

namespace Vemra::Host {

namespace {

bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as no display.
        if (value && *value)
            return true;
    }
    return false;
}

// A path given by the user is taken as it stands; otherwise the named file is looked for in the
// program's folder.
std::filesystem::path pluginPath(const std::string& given, const std::filesystem::path& folder, const char* name)
{
    return given.empty() ? folder / name : std::filesystem::path(given);
}

// Keeps references to the folder and both streams, so it must not outlive them; runHostProgram
// uses it as a temporary within one expression.
class Run {
public:
    Run(const std::filesystem::path& folder, std::ostream& out, std::ostream& err)
        : folder(folder), out(out), err(err)
    {
    }

    int operator()(std::span<const std::string> args);

private:
    // Hands the status back so that a caller can report and return in one statement.
    int fail(int status, const std::string& reason)
    {
        err << "grandisor-host: " << reason << '\n';
        return status;
    }

    void warn(const ImageWarnings& warnings)
    {
        for (const std::string& warning : warnings)
            err << "grandisor-host: warning: " << warning << '\n';
    }

    // After a SIGINT, SIGTERM or SIGHUP the run ends at its next step, before OUTPUT is written.
    std::optional<int> interrupted(const std::string& output)
    {
        // An empty optional means go on, so callers return only when there is a status to return.
        const int signal = interruptSignal();
        if (signal == 0)
            return std::nullopt;
        return fail(interruptedStatus(signal), std::string("interrupted by ") + interruptName(signal) + "; " + output
                                                   + " was not written");
    }

    const std::filesystem::path& folder;
    std::ostream& out;
    std::ostream& err;
};

int Run::operator()(std::span<const std::string> args)
{
    HostOptions options;
    try {
        options = parseCommandLine(args);
    } catch (const UsageError& e) {
        fail(exitUsage, e.what());
        err << "Try 'grandisor-host --help' for more information.\n";
        return exitUsage;
    }
    if (options.help) {
        out << helpText();
        return exitSuccess;
    }
    if (options.dialog && !hasDisplay())
        return fail(exitUsage, "--dialog needs a display (DISPLAY or WAYLAND_DISPLAY is not set)");
    try {
        makeTemporaryFoldersAbsolute();
    } catch (const std::runtime_error& e) {
        return fail(exitFileError, e.what());
    }
    if (!options.dialog && !hasDisplay())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // Before anything sweeps left files away: the run's own files stay, whatever their names.
    HeldFiles held;
    // hold skips a path that is empty or does not exist yet, so a new record file is held again
    // once it has been written.
    for (const std::string* path : {&options.input, &options.output, &options.replayFile, &options.recordFile})
        held.hold(*path);

    std::optional<Document> document;
    try {
        ImageWarnings warnings;
        document = readImageFile(options.input, &warnings);
        warn(warnings);
        std::string reason;
        // Needs the loaded document, since the answer depends on the image as well as on the
        // format that the output path implies.
        if (!canWrite(imageFormatForPath(options.output), *document, &reason))
            return fail(exitFileError, options.output + ": " + reason);
        // Found now rather than after minutes of work.
        checkOutputWritable(options.output);
        if (!options.recordFile.empty())
            checkOutputWritable(options.recordFile);
    } catch (const ImageFileError& e) {
        return fail(exitFileError, e.what());
    }

    std::error_code sameFile;
    // Compares the files themselves, so a link or another spelling of the same path is caught too.
    // With the error code an OUTPUT that does not exist yet gives false instead of an exception.
    if (std::filesystem::equivalent(options.input, options.output, sameFile))
        return fail(exitUsage, "OUTPUT is the INPUT file; the input is never changed");

    std::optional<ActionDescriptor> replayed;
    if (!options.replayFile.empty()) {
        try {
            replayed = readDescriptorFile(options.replayFile);
        } catch (const DescriptorTextError& e) {
            return fail(exitFileError, e.what());
        }
    }
    std::optional<ActionDescriptor> parameters;
    try {
        parameters = scriptParameters(options, *document, replayed ? &*replayed : nullptr);
    } catch (const UsageError& e) {
        return fail(exitUsage, e.what());
    }

    if (const auto status = interrupted(options.output))
        return *status;
    // Both modules are declared outside the session's block, so they are still loaded while the
    // session is destroyed; its entry points lie in their code.
    std::optional<AutomationPlugin> thunk;
    std::optional<FilterPlugin> filter;
    try {
        thunk.emplace(pluginPath(options.thunkPath, folder, thunkFileName));
        filter.emplace(pluginPath(options.blockFilterPath, folder, blockFilterFileName));
    } catch (const PluginLoadError& e) {
        return fail(exitPluginLoadError, e.what());
    }

    HostSession::Outcome outcome;
    {
        // The session works directly on the document, so the changed pixels are there for writing
        // after this block has ended.
        HostSession session(*document, filter->entry());
        outcome = session.run(thunk->entry(), parameters,
                              options.dialog ? plugInDialogDisplay : plugInDialogDontDisplay);
    }
    if (const auto status = interrupted(options.output))
        return *status;
    if (outcome.reload == kPIDiskFullErr || outcome.reload == kPIWriteErr)
        return fail(exitFileError, "the plug-in's \"Reload\" could not write a file: "
                                       + describePluginResult(outcome.reload) + "; " + options.output
                                       + " was not written");
    // Must come before the work's result is read: doIt is an optional, and it is dereferenced
    // below only once reload is known to have succeeded.
    if (outcome.reload != kSPNoError)
        return fail(outcome.reload == kPIUserCanceledErr ? exitCancelled : exitPluginError,
                    "the plug-in's \"Reload\" failed: " + describePluginResult(outcome.reload));
    // A step result too wide for SuspendHistory's 16 bits comes back as kHostErrStepFailed;
    // the step's own result says what happened.
    if (*outcome.doIt == kHostErrStepFailed && outcome.stepResult != 0)
        outcome.doIt = outcome.stepResult;
    // This and the next two tests see the step's own result where it was put in above, so a
    // cancelled step gets the cancel status and not the general plug-in one.
    if (*outcome.doIt == kPIUserCanceledErr)
        return fail(exitCancelled, "the plug-in was cancelled or ended with a message; " + options.output
                                       + " was not written");
    if (*outcome.doIt == kPIDiskFullErr || *outcome.doIt == kPIWriteErr)
        return fail(exitFileError, "the plug-in could not write a file: " + describePluginResult(*outcome.doIt) + "; "
                                       + options.output + " was not written");
    if (*outcome.doIt != kSPNoError)
        return fail(exitPluginError, "the plug-in failed: " + describePluginResult(*outcome.doIt) + "; "
                                         + options.output + " was not written");
    // The work is complete by now, so a failing unload gives a warning and the output is still
    // written.
    if (outcome.unload != kSPNoError)
        err << "grandisor-host: warning: the plug-in's \"Unload\" failed: " << describePluginResult(outcome.unload)
            << '\n';

    // The record first: when it fails, OUTPUT is not written either.
    if (!options.recordFile.empty()) {
        try {
            // When nothing was recorded an empty descriptor is written, so the file asked for
            // exists after a successful run.
            writeDescriptorFile(options.recordFile, outcome.recorded.value_or(ActionDescriptor()));
            held.hold(options.recordFile); // the new file, before OUTPUT's folder is swept
        } catch (const DescriptorTextError& e) {
            return fail(exitFileError, e.what());
        }
    }
    try {
        ImageWarnings warnings;
        writeImageFile(*document, options.output, {}, &warnings);
        warn(warnings);
    } catch (const ImageFileError& e) {
        return fail(exitFileError, e.what());
    }
    return exitSuccess;
}

} // namespace

int runHostProgram(std::span<const std::string> args, const std::filesystem::path& programFolder,
                   std::ostream& out, std::ostream& err)
{
    // The last net for exceptions that no step above handles; they end with the plug-in error
    // status.
    try {
        return Run(programFolder, out, err)(args);
    } catch (const std::exception& e) {
        err << "grandisor-host: " << e.what() << '\n';
        return exitPluginError;
    }
}

std::filesystem::path executableFolder()
{
    std::error_code ec;
    // On Linux this link names the running binary whatever the working directory or the way it was
    // started. If it cannot be read, the current directory is used instead.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

std::string describePluginResult(std::int32_t result)
{
    switch (result) {
    case kSPNoError: return "success";
    case kPIUserCanceledErr: return "cancelled (-128)";
    case kPIWriteErr: return "write error (-20)";
    case kPIDiskFullErr: return "no space left (-34)";
    case kPIInternalFailure: return "internal failure ('fbar')";
    case kSPBadParameterError: return "bad parameter ('Parm')";
    case kSPSuiteNotFoundError: return "a host suite is missing ('S!Fd')";
    default: break;
    }
    std::string text = "error " + std::to_string(result);
    bool printable = true;
    std::string code;
    // Goes from the highest byte to the lowest, because many results are four characters packed
    // into a number: 0x6E6F7065 gives "error 1852797029 ('nope')". One unprintable byte drops the
    // characters, so -50, which is 0xFFFFFFCE, stays "error -50".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((std::uint32_t(result) >> shift) & 0xFF);
        printable = printable && c >= 0x20 && c < 0x7F;
        code += c;
    }
    if (printable)
        text += " ('" + code + "')";
    return text;
}

} // namespace Vemra::Host
