#include "gpu/Logging.h"

Q_LOGGING_CATEGORY(gpuLog, "lib.dv")
