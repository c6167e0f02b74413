#pragma once
// What the docking widgets exchange: dock kinds, dock areas and drop zones.

#include <QFlags>
#include <QMetaType>
#include <QRect>

#include <memory>
#include <utility>

namespace Vemra::GUI {

class BaseDock;

enum DockType { LineDockKind = 0x1, FloatingDockKind = 0x2, PanelGroupKind = 0x4 };
Q_DECLARE_FLAGS(fDockType, DockType)
Q_DECLARE_OPERATORS_FOR_FLAGS(fDockType)

enum DockArea { TopDockArea = 0x1, BottomDockArea = 0x2, CentreDockArea = 0x4 };
Q_DECLARE_FLAGS(fDockArea, DockArea)
Q_DECLARE_OPERATORS_FOR_FLAGS(fDockArea)

// One place where a dragged floating dock can go.
struct PDockOptions {
    QRect rect;        // in the dock's own coordinates
    fDockArea area;    // the area the zone belongs to
    int index = -1;    // where the dropped content is inserted; -1 at the end
};

using DockZone = std::shared_ptr<std::pair<BaseDock*, PDockOptions>>;

} // namespace Vemra::GUI

Q_DECLARE_METATYPE(Vemra::GUI::fDockType)
Q_DECLARE_METATYPE(Vemra::GUI::fDockArea)
