// grandisor-host: the image editor's stand-in that runs the Grandisor plug-ins on an image file.

#include "hostprogram/HostProgram.h"
#include "hostprogram/Interruption.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const Vemra::Host::InterruptWatch interrupts;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Vemra::Host::runHostProgram(args, Vemra::Host::executableFolder(), std::cout, std::cerr);
}
