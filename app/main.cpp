// grandisor-app: the program the host plug-in starts as its child.

#include "hostlink/AutomationEntry.h"
#include "hostlink/GlueMain.h"

int main(int argc, char** argv)
{
    installAutomationEntry();
    return GlueMain(argc, argv);
}
