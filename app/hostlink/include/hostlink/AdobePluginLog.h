#pragma once
// The host link's logging category "lib.adobeplugin", created on first use.

#include <QLoggingCategory>

const QLoggingCategory& logCategoryAdobePlugin();
