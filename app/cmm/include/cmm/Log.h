#pragma once
// The colour engine's logging category.
//
// Every message of the engine goes to "lib.cmm"; recoverable failures are critical lines
// (qCCritical(Vemra::CMM::cmmLogCategory, ...)), programming errors a fatal line through
// CMM_FATAL. The category is created on first use under the runtime's guarded
// initialisation of function-local statics, so any thread may log.

#include <QLoggingCategory>

namespace Vemra::CMM {

const QLoggingCategory& cmmLogCategory();

} // namespace Vemra::CMM

// Qt 5 has no categorised fatal macro; this one keeps the category on the fatal line.
#define CMM_FATAL                                                                          \
    QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC,             \
                   ::Vemra::CMM::cmmLogCategory().categoryName())                          \
        .fatal
