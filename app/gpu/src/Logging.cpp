/*
 * Defines the log category shared by the code here.
 */
#include "gpu/Logging.h"

Q_LOGGING_CATEGORY(dataViewLog, "lib.dv")
