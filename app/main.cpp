// grandisor-app: the program the host plug-in starts as its child.

#include "kernel/Diagnostics.h"

int main(int argc, char** argv)
{
    if (handle_diagnostic_options(argc, argv))
        return 0;
    // The plug-in starts the program with the channel file, the channel log and the
    // application log; anything else is a start by hand.
    show_install_hint(argc, argv);
    return -1;
}
