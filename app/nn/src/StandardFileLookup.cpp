// The one place where the layer meets the program's standard directories.

#include "nn/FileLookup.h"

#include "kernel/Locations.h"

namespace Vemra::NN {

FileLookup standardFileLookup()
{
    FileLookup lookup;
    lookup.modelFile = [](const std::string& fileName) {
        return toUtf8String(Locations::path(Locations::NN, fromUtf8String(fileName)));
    };
    lookup.configFile = [] { return toUtf8String(Locations::find(Locations::Config, QStringLiteral("vemra_ai.cfg"))); };
    return lookup;
}

} // namespace Vemra::NN
