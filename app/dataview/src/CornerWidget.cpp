#include "dataview/CornerWidget.h"

#include "dataview/RulerAssistant.h"

#include <QPainter>

namespace Vemra::DataView {

CornerWidget::CornerWidget(RulerAssistant* owner, QWidget* parent) : QWidget(parent), assistant(owner) {}

void CornerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), assistant->rulerColors().background);
}

void CornerWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    if (imageWindow)
        assistant->setOrigin({0, 0});
}

} // namespace Vemra::DataView
