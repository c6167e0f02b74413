// grandisor-app: the program the host plug-in starts as its child.

#include "hostlink/GlueMain.h"

int main(int argc, char** argv)
{
    return GlueMain(argc, argv);
}
