#pragma once
// The engine benchmarks' network layer: the runtime library and the networks the build
// ships, started once per benchmark program and shut down at its end.

#include "nn/FileLookup.h"
#include "nn/Log.h"
#include "nn/Manager.h"
#include "nn/Startup.h"

#include <string>

namespace ShippedNetworks {

namespace NN = Vemra::NN;

inline const std::string runtimeLibrary = GRANDISOR_BINARY_DIR "/bin/libonnxruntime.so.1";
inline const std::string modelFolder = GRANDISOR_BINARY_DIR "/share/grandisor/models";

class Layer {
public:
    Layer()
    {
        NN::setLogFunction([](unsigned, std::string) {});
        NN::FileLookup lookup;
        lookup.modelFile = [](const std::string& name) { return modelFolder + "/" + name; };
        lookup.configFile = [] { return std::string(); };
        NN::setFileLookup(lookup);
        NN::init(NN::FrameworkType::Onxxruntime, "", runtimeLibrary, "");
    }
    ~Layer()
    {
        NN::ManagerCore::destroyInstance();
        NN::shutdown();
    }
    bool running() const { return NN::isFrameworkRunning() && NN::tileSize(NN::ModelType::PhotoX4) > 0; }
};

inline Layer& layer()
{
    static Layer instance;
    return instance;
}

} // namespace ShippedNetworks
