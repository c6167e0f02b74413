/*
 * Builds a cursor from a picture in the program's resources, trying two folders in turn; when
 * neither has it, logs the name and returns the arrow.
 */
#include "gui/CursorLoader.h"

#include <QPixmap>
#include <QtDebug>

QCursor loadCursor(const QString& name, int hotX, int hotY)
{
    QPixmap picture(QStringLiteral(":/cursors/") + name);
    if (picture.isNull())
        picture.load(QStringLiteral(":/cursors/Resources/") + name);
    if (picture.isNull()) {
        qCritical("Resource '%s' not found (searched: :/cursors and :/cursors/Resources)\n", qUtf8Printable(name));
        return QCursor(Qt::ArrowCursor);
    }
    return QCursor(picture, hotX, hotY);
}
