// grandisor-host: the image editor's stand-in that runs the Grandisor plug-ins on an image file.

#include "hostprogram/HostProgram.h"
#include "hostprogram/Interruption.h"
#include "platform/AddressSpace.h"

#include <csignal>
#include <iostream>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    Vemra::Platform::prepareForAddressSpaceLimit();
    // A standard error nobody reads any more (a closed terminal, a pipe whose reader ended)
    // loses the messages, not the run: the exit status still says how it went.
    std::signal(SIGPIPE, SIG_IGN);
    std::optional<Vemra::Host::InterruptWatch> interrupts;
    try {
        interrupts.emplace();
    } catch (const std::system_error& e) {
        std::cerr << "grandisor-host: " << e.what() << '\n';
        return Vemra::Host::exitPluginError;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Vemra::Host::runHostProgram(args, Vemra::Host::executableFolder(), std::cout, std::cerr);
}
