#include "gui/ApplicationServices.h"

namespace Vemra::GUI {

namespace {
// Set and read on the GUI thread only.
ApplicationServices* registered = nullptr;
} // namespace

void setApplicationServices(ApplicationServices* services)
{
    registered = services;
}

ApplicationServices* applicationServices()
{
    return registered;
}

} // namespace Vemra::GUI
