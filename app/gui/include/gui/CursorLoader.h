#pragma once
// Raster cursors of the program's resources. GUI thread only.

#include <QCursor>

// The picture ":/cursors/<name>", else ":/cursors/Resources/<name>", with the hot spot
// (-1, -1: the picture's centre). A picture in neither place is logged as critical and gives
// the arrow cursor.
QCursor loadCursor(const QString& name, int hotX, int hotY);
