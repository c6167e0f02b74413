#include "hostlink/GlueMain.h"

#include "application/Diagnostics.h"
#include "hostlink/AddressSpaceNeeds.h"
#include "hostlink/ApplicationLifecycle.h"
#include "hostlink/SystemInfo.h"
#include "kernel/Logging.h"
#include "platform/AddressSpace.h"
#include "platform/Alert.h"
#include "platform/ProcessLiveness.h"
#include "rpc/ChannelLog.h"
#include "rpc/GlueEntry.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace Vemra::RPC;

int GlueMain(int argc, char** argv)
{
    // Taken first: once the host has gone, the parent we see is another process.
    const pid_t host = ::getppid();
    Vemra::Platform::prepareForAddressSpaceLimit();

    if (handle_diagnostic_options(argc, argv))
        return 0;
    // The plug-in passes the channel file, the channel log and the application log.
    if (argc < 4) {
        show_install_hint(argc, argv);
        return -1;
    }
    const std::string channelPath = argv[1];
    set_channel_log_paths(argv[2], argv[3]);
    set_log_file_path(argv[3]);
    init_logger();
    Vemra::Platform::setAlertPresenter(presentAlert);
    if (const std::string refusal = Vemra::HostLink::addressSpaceRefusal(); !refusal.empty()) {
        qCCritical(kernelLogCategory, "%s", refusal.c_str());
        std::fprintf(stderr, "grandisor-app: %s\n", refusal.c_str());
        return 1;
    }

    rpc_log("System info:\n\t%s\n", Vemra::HostLink::systemInfoText(Vemra::HostLink::currentSystemFacts()).c_str());
    rpc_log("[GlueMain] Start\n");

    // The program must not outlive the host that started it, even when the host dies
    // while the program is busy with something other than the channel.
    if (!Vemra::Platform::armParentDeathSignal(host, SIGTERM)) {
        rpc_log("work_as_slave: host is not running (dead?)\n");
        return 0;
    }
    // The plug-in starts the program with SIGPIPE at its default; a standard error nobody reads
    // any more (the host's closed terminal) must lose the messages, not the run.
    ::signal(SIGPIPE, SIG_IGN);
    const int result = work_as_slave(channelPath);
    rpc_log("[GlueMain] Finish\n");
    return result;
}
