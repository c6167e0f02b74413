#pragma once
// The MIME data of a colour dragged inside the process: the value travels as an object,
// never as bytes, under the format "application/vemra-color-drag&drop". The drag source
// creates it on the heap and hands it to QDrag, which owns it from then on.

#include "gui/color/ColorExchange.h"

#include <QMimeData>

Q_DECLARE_INTERFACE(Vemra::GUI::ColorExchange, "ColorExchange")

namespace Vemra::GUI {

class DragAndDropColorExchange : public QMimeData, public ColorExchange {
    Q_OBJECT
    Q_INTERFACES(Vemra::GUI::ColorExchange)

public:
    explicit DragAndDropColorExchange(const ColorExchange& color);
    ~DragAndDropColorExchange() override;

    static QString mimeType();

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
};

// The colour a drag carries, or null for MIME data of any other kind.
const ColorExchange* colorFromMimeData(const QMimeData* data);

} // namespace Vemra::GUI
