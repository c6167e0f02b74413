/*
 * Ties the neural runtime to one object's lifetime, with logging set before ONNX Runtime starts,
 * and empties the planes of a resize job.
 */
#include "engine/DataUtils.h"

#include "datastorage/Logging.h"
#include "nn/Log.h"
#include "nn/Manager.h"
#include "nn/Startup.h"

namespace Vemra {

DataUtils::DataUtils()
{
    NN::setLogFunction(&NN::qtLogSink);
    NN::initOnnxRuntime(std::string());
}

DataUtils::~DataUtils()
{
    qCWarning(logCategoryDs, "~DataUtils()");
    // The models hold sessions of the framework: the manager goes first.
    NN::ManagerCore::destroyInstance();
    NN::shutdown();
}

void releaseJobPlanes(ResizeJob& job)
{
    job.outputPlane = DataStorage::PixelPlane();
    job.resultPlane = DataStorage::PixelPlane();
    job.workingPlane = DataStorage::PixelPlane();
    // Reset with the working plane, so no old level stays without its pixels.
    job.workingDenoiseLevel = 0.0f;
    job.sourcePlane = DataStorage::PixelPlane();
}

} // namespace Vemra
