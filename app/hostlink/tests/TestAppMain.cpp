// grandisor-app with the test automation entry.

#include "TestAutomation.h"
#include "hostlink/GlueMain.h"
#include "rpc/GlueEntry.h"

int main(int argc, char** argv)
{
    set_automation_entry(TestAutomation::entry);
    return GlueMain(argc, argv);
}
