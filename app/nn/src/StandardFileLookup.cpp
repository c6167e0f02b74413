// The one place where the layer meets the program's standard directories.

#include "nn/FileLookup.h"

#include "nn/ModelDigest.h"

#include "kernel/Locations.h"

namespace Vemra::NN {

FileLookup standardFileLookup()
{
    FileLookup lookup;
    // Model files ship in the "models" folder of the model directories (the resources).
    lookup.modelFile = [](const std::string& fileName) {
        return toUtf8String(Locations::path(Locations::NN, QStringLiteral("models/") + fromUtf8String(fileName)));
    };
    lookup.configFile = [] {
        return toUtf8String(Locations::find(Locations::Config, QStringLiteral("vemra_ai.cfg")));
    };
    lookup.shippedDigest = [](const std::string& fileName) { return shippedModelDigest(fileName); };
    return lookup;
}

} // namespace Vemra::NN
