#pragma once
// The skins' raster pictures.

#include "SkinColours.h"
#include "SvgPictures.h"

#include <QImage>

#include <map>

// "skin/statusbar-resizeico…png": the size grip, 16 x 16.
QImage sizeGripPicture(const SkinColours& skin, PictureState state);

// "skin/toolbar-handle.png" and "skin/toolbar-handle-simple.png": indexed tiles whose
// colour-table entries 1 to 3 are replaced when drawn.
QImage toolBarHandleTile(bool simple);

// The slider brushes and progress-bar pieces of the oldest skin, by file name.
std::map<QString, QImage> oldStylePictures();

// "cursors/EyeDrop_32x32.png": the colour dialog's eyedropper, hot spot (2, 15).
QImage eyedropperCursorPicture();

// "cursors/HandOpen.png" and "cursors/HandClose.png": the view's hand, 32 x 32, hot spot at
// the centre.
QImage handCursorPicture(bool closed);

// "cursors/ZoomIn.png", "ZoomOut.png" and "ZoomNone.png": a magnifier, 32 x 32, the lens
// centred on the hot spot (6, 6), with a plus (sign 1), a minus (-1) or nothing (0).
QImage zoomCursorPicture(int sign);

// The application icon, size x size.
QImage applicationIcon(int size);
