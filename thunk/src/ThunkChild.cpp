/*
 * Chooses where the channel file lives, starts the child program on it and follows that process
 * until it has ended. Two statics hold the state: the Child and the chosen channel place.
 * initChannel() and initChild() both ask sharedName(), which remembers its choice, so the broker
 * and the child get the same path. Folders are tried in order of preference and each refusal is
 * collected for the final exception; a fresh mkdtemp folder is the last resort. Child::poll()
 * reaps without blocking and notes how the process ended, while stop() waits briefly and then
 * kills.
 */
#include "thunk/ThunkChild.h"

#include "thunk/ThunkLogs.h"

#include "rpc/ChannelLocation.h"
#include "rpc/ChannelLog.h"

#include "blockfile/TempBlockFile.h"
#include "platform/ProcessLiveness.h"
#include "platform/StaleFiles.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the child the
// host's environment.
extern char** environ;

namespace Vemra::Thunk {

using RPC::rpc_log;
using RPC::rpc_log_always;

namespace {

// Time the child gets to end after the stop message before it is killed.
constexpr auto StopGrace = std::chrono::milliseconds(500);

// A pid above zero means a process that was started and is not yet known to have ended. The end
// text describes the last end and outlives the pid.
struct Child {
    pid_t pid = 0;
    std::string end;

    // Reaps the child when it has ended; true while it runs.
    bool poll()
    {
        if (pid <= 0)
            return false;
        int status = 0;
        // WNOHANG makes this return at once: 0 while the child runs, its pid when it has just been
        // reaped, and -1 when there is nothing to wait for.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0)
            return true;
        if (r == pid) {
            // A child killed by SIGKILL gives "signal 9", and one that returned 1 gives "exit
            // status 1".
            end = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                      : "exit status " + std::to_string(WEXITSTATUS(status));
        } else {
            // A host that ignores SIGCHLD has its children reaped by the kernel, and
            // waitpid cannot see them: ask the process table instead.
            if (Platform::isProcessAlive(pid))
                return true;
            // Whoever reaped the child took its status, so no more than this is known.
            end = "ended";
        }
        // The system may give the number to another process, so it must not be waited for or
        // signalled again.
        pid = 0;
        return false;
    }

    void stop()
    {
        // Up to 500 ms in steps of about 5 ms. Nothing here asks the child to end, so the request
        // has to have gone out before. A child that has already ended costs no wait, because
        // poll() is tried first.
        const auto deadline = std::chrono::steady_clock::now() + StopGrace;
        while (poll() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // poll() sets pid to zero when the child ends, so a pid still set here means that the
        // grace ran out.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int status = 0;
            pid_t r;
            // A signal delivered to the host can interrupt the wait, which is then simply
            // repeated.
            while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            // Reaped by the kernel (SIGCHLD ignored): it is gone once the kill is through.
            while (r < 0 && Platform::isProcessAlive(pid))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            end = "killed";
            pid = 0;
        }
    }

    // A host that unloads the plug-in without "Unload" leaves no child behind.
    ~Child() { stop(); }
};

Child& child()
{
    static Child c;
    return c;
}

// An empty path means that no place has been chosen yet.
ChannelChoice& sharedChannel()
{
    static ChannelChoice channel;
    return channel;
}

// An unset variable and an empty one look the same to the callers.
std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string moduleDirectory()
{
    // Asks the loader which module holds this very function. That gives the plug-in's own folder,
    // where the host's executable path would point elsewhere. The result is empty when the loader
    // cannot tell.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The new process's id; throws std::runtime_error with the reason when the system refuses it.
pid_t startProcess(const std::string& path, const std::vector<std::string>& arguments)
{
    rpc_log("startProcess:%s with: %d parameters (posix_spawn)\n", path.c_str(), static_cast<int>(arguments.size()));
    std::vector<char*> argv;
    // argv holds bare pointers into path and arguments, so both must stay unchanged until
    // posix_spawn returns. The cast only meets its signature.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The host's own descriptors are not the child's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Blocked and ignored signals are inherited by a new program. An empty mask and default
    // handling keep the host's settings out of the child, which could otherwise miss a SIGTERM
    // that the host blocks.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags posix_spawn ignores the mask and the defaults set above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // The error comes back as the return value and not in errno.
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    // Freed before the check, so the failing path leaks nothing.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        rpc_log_always("startProcess: posix_spawn failed, [%d] '%s'\n", error, std::strerror(error));
        throw std::runtime_error("Error launching child process: " + path + ": " + std::strerror(error));
    }
    rpc_log("startProcess. process:%d\n", static_cast<int>(pid));
    return pid;
}

} // namespace

std::string temporaryDirectory()
{
    // The first variable that is set wins, even when its value is empty; channelParents() drops an
    // empty one.
    for (const char* name : {"TMPDIR", "TEMPDIR", "TMP", "TEMP"})
        if (const char* value = std::getenv(name))
            return value;
    return "/tmp";
}

bool isSandboxed()
{
    // Worked out once from the temporary directory's path, so later changes to the environment
    // have no effect.
    static const bool sandboxed = temporaryDirectory().find("com.seriflabs.affinityphoto") != std::string::npos;
    return sandboxed;
}

namespace {

// Why the exclusive-create test of a candidate failed, or empty when it passed.
std::string tryFileName(const std::string& path)
{
    // O_EXCL makes an existing name fail, be it a file or a link. The test file is removed again,
    // which leaves the name free for the real channel file.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Saved at once, because the logging call may change errno.
        const int error = errno;
        rpc_log("checkFileName( \"%s\" ) : FAILED, errno = %d, message = %s\n", path.c_str(), error,
                std::strerror(error));
        return std::strerror(error);
    }
    rpc_log("checkFileName( \"%s\" ) : OK\n", path.c_str());
    ::close(fd);
    ::unlink(path.c_str());
    return {};
}

} // namespace

bool checkFileName(const std::string& path)
{
    return tryFileName(path).empty();
}

namespace {

std::string folderOf(const std::string& path)
{
    // "/a/b/c" gives "/a/b". A path without a slash comes back whole.
    return path.substr(0, path.find_last_of('/'));
}

std::string userFolderName()
{
    // The user id keeps the folders of different users apart in shared places such as /tmp.
    return "grandisor-" + std::to_string(::getuid());
}

// Where channel folders go, in order of preference, without repeats.
std::vector<std::string> channelParents()
{
    std::vector<std::string> parents;
    for (const std::string& directory : {environmentValue("VEMRA_RPC_DIR"), environmentValue("XDG_RUNTIME_DIR"),
                                         temporaryDirectory(), std::string("/var/tmp"), std::string("/tmp")}) {
        // Duplicates are found by comparing text: with TMPDIR=/tmp the directory is listed once,
        // but "/tmp/" would count as another one.
        if (!directory.empty() && std::find(parents.begin(), parents.end(), directory) == parents.end())
            parents.push_back(directory);
    }
    return parents;
}

// "<user folder name>-%08X-" with the host's process id: what a fresh folder's name begins with.
std::string freshFolderPrefix(pid_t hostPid)
{
    // Eight hex digits, two dashes and the terminator take 11 of the 16 bytes. For user 1000 and
    // process 4660 the whole prefix is "grandisor-1000-00001234-". freshFolderOwner() depends on
    // this exact form.
    char pid[16];
    std::snprintf(pid, sizeof pid, "-%08X-", static_cast<unsigned>(hostPid));
    return userFolderName() + pid;
}

// The host pid of a fresh folder's name, "grandisor-<uid>-%08X-" and six characters of mkdtemp.
pid_t freshFolderOwner(std::string_view name)
{
    const std::string prefix = userFolderName() + "-";
    constexpr std::size_t pidDigits = 8;
    constexpr std::size_t uniqueCharacters = 6;
    // The exact length is tested first, which keeps the index in the last test within the name.
    // For user 1000 that is 15 + 8 + 1 + 6 = 30 characters. Zero means that the folder is not one
    // of ours.
    if (name.size() != prefix.size() + pidDigits + 1 + uniqueCharacters || !name.starts_with(prefix)
        || name[prefix.size() + pidDigits] != '-')
        return 0;
    // The digits are put behind "vemra-" so that the parser for channel file names can read the
    // process id here too.
    return RPC::channelFileOwner("vemra-" + std::string(name.substr(prefix.size(), pidDigits)));
}

} // namespace

// These names depend only on the user, so each host process of that user shares the folders; the
// process id and token in the file name tell the channels apart.
std::vector<std::string> channelFolders()
{
    std::vector<std::string> folders;
    for (const std::string& parent : channelParents())
        folders.push_back(parent + "/" + userFolderName());
    return folders;
}

std::string firstUsableChannelFile(const std::vector<std::string>& folders)
{
    std::string refusals;
    const std::string token = RPC::newChannelToken();
    for (const std::string& folder : folders) {
        const std::string candidate = RPC::channelFilePath(folder, ::getpid(), token);
        std::string refusal;
        // Tested before anything is created, so a path that is too long leaves no folder behind.
        if (candidate.size() > MaxSharedNameLength) {
            rpc_log("sharedName: '%s' is too long, skipped\n", candidate.c_str());
            refusal = folder + ": the path is too long";
        } else {
            try {
                // Throws when the folder cannot be used; the catch below turns that into one more
                // refusal and the next folder is tried.
                RPC::ensurePrivateDirectory(folder);
                const std::string reason = tryFileName(candidate);
                if (reason.empty())
                    return candidate;
                refusal = candidate + ": " + reason;
            } catch (const std::exception& e) {
                rpc_log("sharedName: %s\n", e.what());
                refusal = e.what();
            }
        }
        refusals += (refusals.empty() ? "" : "; ") + refusal;
    }
    throw std::runtime_error("no usable folder for the channel file (" + refusals + ")");
}

std::string makeFreshChannelFolder()
{
    std::string refusals;
    for (const std::string& parent : channelParents()) {
        // mkdtemp writes over the six X's in place, so the string then holds the real name. The
        // process id in it lets sweepStaleFiles() recognise the folder once its host has ended.
        std::string folder = parent + "/" + freshFolderPrefix(::getpid()) + "XXXXXX";
        // The limit applies to the channel file's full path, which is longer than the folder's, so
        // some room is kept in reserve.
        if (folder.size() + 32 > MaxSharedNameLength) {
            refusals += (refusals.empty() ? "" : "; ") + parent + ": the path is too long";
            continue;
        }
        // mkdtemp makes a new folder of mode 0700 or none: nobody else can have made it first.
        if (::mkdtemp(folder.data()))
            return folder;
        refusals += (refusals.empty() ? "" : "; ") + parent + ": " + std::strerror(errno);
    }
    throw std::runtime_error("no fresh channel folder (" + refusals + ")");
}

ChannelChoice chooseChannelFile()
{
    try {
        return {firstUsableChannelFile(channelFolders()), false};
    } catch (const std::exception& refused) {
        // Every kept folder is unusable (another user may have made them first): a fresh
        // folder that only this user can own serves the connection.
        rpc_log_always("sharedName: %s; using a fresh folder\n", refused.what());
        std::string folder;
        try {
            folder = makeFreshChannelFolder();
        } catch (const std::exception& fresh) {
            // Both lists of reasons are kept, so the message explains the kept folders as well as
            // the fresh ones.
            throw std::runtime_error(std::string(refused.what()) + "; " + fresh.what());
        }
        // The folder is new and empty, so the create test is not repeated. The true marks it for
        // removal by releaseSharedName().
        return {RPC::channelFilePath(folder, ::getpid(), RPC::newChannelToken()), true};
    }
}

std::string sharedName()
{
    rpc_log("%s, %d start\n", "std::string Vemra::Thunk::sharedName()", 72);
    ChannelChoice& channel = sharedChannel();
    // A remembered place is reused only while its folder still passes the private-directory check.
    if (!channel.path.empty()) {
        // The folder may have been cleaned away since the first connection, and someone else
        // may have taken its name since: then the channel goes elsewhere.
        try {
            RPC::ensurePrivateDirectory(folderOf(channel.path));
        } catch (const std::exception& e) {
            rpc_log_always("sharedName: %s; choosing the channel's place again\n", e.what());
            // Emptying the path sends control into the next block, which makes a new choice.
            channel = {};
        }
    }
    if (channel.path.empty()) {
        rpc_log("VEMRA_RPC_DIR = %s\ntmp_dir = %s\n", environmentValue("VEMRA_RPC_DIR").c_str(),
                temporaryDirectory().c_str());
        channel = chooseChannelFile();
    }
    rpc_log("Shared name: '%s'\n", channel.path.c_str());
    return channel.path;
}

void initChannel(RPC::RpcMasterBroker& broker, RPC::WakeMode mode)
{
    if (!broker.initBroker(sharedName(), mode))
        throw std::runtime_error("Error initializing broker");
}

void releaseSharedName()
{
    ChannelChoice& channel = sharedChannel();
    // Kept folders are shared and stay, and so does the remembered path, which the next connection
    // uses again.
    if (!channel.freshFolder)
        return;
    const std::string folder = folderOf(channel.path);
    // rmdir removes only an empty folder, so the channel file must be gone by now. A folder that
    // has already vanished counts as done.
    if (::rmdir(folder.c_str()) != 0 && errno != ENOENT)
        rpc_log_always("releaseSharedName: '%s' stays: %s\n", folder.c_str(), std::strerror(errno));
    // Forgotten even when the folder could not be removed, so the next connection chooses its
    // place anew.
    channel = {};
}

void sweepStaleFiles()
{
    std::vector<std::string> removed;
    // Each name is turned into an owner's process id by the function passed along, and what
    // belongs to a process that has ended is removed.
    for (const std::string& folder : channelFolders())
        for (std::string& file : Platform::removeFilesOfEndedProcesses(folder, RPC::channelFileOwner))
            removed.push_back(folder + "/" + file);
    // Fresh folders lie directly in the parent directories, so those are searched and not the kept
    // folders.
    for (const std::string& parent : channelParents())
        for (std::string& folder : Platform::removeFoldersOfEndedProcesses(parent, freshFolderOwner))
            removed.push_back(parent + "/" + folder);
    for (std::string& file : Platform::removeFilesOfEndedProcesses(RPC::semaphoreFolder, RPC::channelSemaphoreOwner))
        removed.push_back(std::string(RPC::semaphoreFolder) + "/" + file);
    for (std::string& file : BlockFile::removeStaleBlockFiles())
        removed.push_back(BlockFile::temporaryDirectory() + "/" + file);
    for (const std::string& path : removed)
        rpc_log_always("removed '%s', left by a process that has ended\n", path.c_str());
}

std::string childName()
{
    rpc_log("childName() - enter\n");
    // The environment can name another program; otherwise it is expected beside the plug-in's own
    // module.
    const std::string overridden = environmentValue("GRANDISOR_APP");
    if (!overridden.empty())
        return overridden;
    return moduleDirectory() + "/grandisor-app";
}

bool initChild()
{
    rpc_log("initChild() - enter\n");
    Child& c = child();
    // At most one child is tracked. A live one is kept, and one that has ended is reaped by this
    // poll before its successor starts.
    if (c.pid > 0) {
        if (c.poll()) {
            rpc_log("initChild() - already runned\n");
            return true;
        }
        rpc_log_always("initChild() - the previous child ended (%s); starting a new one\n", c.end.c_str());
    }
    const std::string path = childName();
    const std::string shared = sharedName();
    rpc_log("Init child:%s shared file:%s\n", path.c_str(), shared.c_str());
    struct stat status {};
    // Checked ahead of the launch so that a missing program gets a message of its own.
    if (::stat(path.c_str(), &status) != 0)
        throw std::runtime_error("Main module '" + path + "' not found!");
    // Otherwise childEnd() would report the previous child's end for the new one.
    c.end.clear();
    c.pid = startProcess(path, {shared, thunkLogPath(), appLogPath()});
    rpc_log("initChild() - exit\n");
    // False when the child has already ended, in which case childEnd() tells how.
    return c.poll();
}

bool isChildRunning()
{
    // More than a query: it reaps an ended child and records its end, so childEnd() is up to date
    // afterwards.
    return child().poll();
}

void doneChild()
{
    Child& c = child();
    if (c.pid <= 0)
        return;
    if (c.poll())
        rpc_log("### doneChild: kill child process\n");
    // If the poll above found the child ended, its pid is already zero and this returns at once.
    c.stop();
}

pid_t childPid()
{
    // Does not poll, so it can still name a child that has ended but has not been noticed. Zero
    // means none.
    return child().pid;
}

std::string childEnd()
{
    // Empty until poll() or stop() has seen an end, and cleared when a new child starts.
    return child().end;
}

} // namespace Vemra::Thunk
