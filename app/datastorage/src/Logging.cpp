/*
 * Defines the Qt logging category named "lib.ds", used to filter messages.
 */
#include "datastorage/Logging.h"

Q_LOGGING_CATEGORY(logCategoryDs, "lib.ds")
