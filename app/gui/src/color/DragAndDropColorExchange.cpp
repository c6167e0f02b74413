/*
 * Lets a colour travel as drag-and-drop data by being both mime data and a colour, so that a drop
 * within the program reads the object itself.
 */
#include "gui/color/DragAndDropColorExchange.h"

namespace Vemra::GUI {

DragAndDropColorExchange::DragAndDropColorExchange(const ColorExchange& color) : ColorExchange(color) {}

DragAndDropColorExchange::~DragAndDropColorExchange() = default;

QString DragAndDropColorExchange::mimeType() { return QStringLiteral("application/vemra-color-drag&drop"); }

QStringList DragAndDropColorExchange::formats() const { return QMimeData::formats() << mimeType(); }

bool DragAndDropColorExchange::hasFormat(const QString& type) const
{
    return type == mimeType() || QMimeData::hasFormat(type);
}

const ColorExchange* colorFromMimeData(const QMimeData* data)
{
    // The cast gives null for other mime data; otherwise the result points into `data` and lives
    // no longer.
    const auto* drag = qobject_cast<const DragAndDropColorExchange*>(data);
    return drag ? static_cast<const ColorExchange*>(drag) : nullptr;
}

} // namespace Vemra::GUI
