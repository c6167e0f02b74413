#pragma once
// The image store's logging category "lib.ds", created on first use.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(logCategoryDs)
