#pragma once
// The logging category "lib.dv" of GPU rendering and the image view, created on first use.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(dataViewLog)
