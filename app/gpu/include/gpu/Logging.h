#pragma once
// The logging category "lib.dv" of GPU rendering (the image view above it logs there too),
// created on first use.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(gpuLog)
