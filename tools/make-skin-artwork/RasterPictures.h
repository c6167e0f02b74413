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

// The application icon, size x size.
QImage applicationIcon(int size);
