/*
 * Draws one horizontal or vertical ruler beside the image, with a context menu for choosing its
 * unit. Colours, unit, origin and resolution come from the shared RulerAssistant; zoom and image
 * placement come from the window's viewports. Painting has two layers: renderTicks() fills a
 * cached pixmap when the ruler is dirty or resized, and paintEvent() copies it and adds the mouse
 * mark. A change that affects the ticks must therefore mark the ruler dirty, not just request a
 * repaint.
 */
#include "dataview/Ruler.h"

#include "ForwardToView.h"

#include "dataview/ImageWindow.h"
#include "dataview/MeasureUnits.h"
#include "dataview/RulerAssistant.h"
#include "dataview/RulerScale.h"

#include "gpu/FastViewport.h"
#include "style/StyleCatalogue.h"
#include "style/UiScale.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

namespace Vemra::DataView {

Ruler::Ruler(Qt::Orientation orientation, RulerAssistant* owner, QWidget* parent)
    : QWidget(parent), axis(orientation), assistant(owner)
{
    setAutoFillBackground(false);
    for (int unit = 0; unit < UnitCount; ++unit) {
        QAction* action = new QAction(this);
        action->setCheckable(true);
        // The unit index travels in the action's data, and OnActionUnits_triggered() reads it back
        // as the same unsigned type.
        action->setData(QVariant::fromValue(unsigned(unit)));
        connect(action, &QAction::triggered, this, &Ruler::OnActionUnits_triggered);
        unitActions[unit] = action;
    }
    retranslateUnits();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &Ruler::showContextMenu);
}

void Ruler::retranslateUnits()
{
    for (int unit = 0; unit < UnitCount; ++unit)
        unitActions[unit]->setText(unit_name(unit));
}

void Ruler::OnActionUnits_triggered()
{
    const auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    assistant->setUnit(int(action->data().toUInt()));
}

void Ruler::showContextMenu(const QPoint& pos)
{
    // The actions belong to the ruler, so they outlive this temporary menu and are reused the next
    // time. Check marks are set just before showing, because the unit may have changed through the
    // assistant meanwhile.
    QMenu menu(this);
    const int current = assistant->rulerColors().unit;
    for (int unit = 0; unit < UnitCount; ++unit) {
        unitActions[unit]->setChecked(unit == current);
        menu.addAction(unitActions[unit]);
    }
    menu.exec(mapToGlobal(pos));
}

void Ruler::paintEvent(QPaintEvent*)
{
    if (!imageWindow)
        return;
    const RulerColors colors = assistant->rulerColors();
    const int mode = imageWindow->splitMode();
    if (dirty || ticks.size() != size()) {
        ticks = QPixmap(size());
        ticks.fill(colors.background);
        if (mode < 2) {
            renderTicks(imageWindow->currentViewport(), 0, colors);
        } else {
            FastViewport* first = imageWindow->viewport(imageWindow->splitSwapped() ? 0 : 1);
            FastViewport* second = imageWindow->viewport(imageWindow->splitSwapped() ? 1 : 0);
            renderTicks(first, 0, colors);
            // Only the ruler that runs across both halves shows the second viewport. The other
            // ruler has them side by side at the same coordinates, so the first viewport is
            // enough.
            const bool across = (imageWindow->splitDirection() == 0) == (axis == Qt::Horizontal);
            if (across && first && second) {
                const ISize size = first->View().viewportSize();
                // The 3 pixels leave room for the divider. With a first viewport 500 wide, its
                // segment covers 0 to 500, the second starts at 503, and the divider fills 501 to
                // 503.
                renderTicks(second, (axis == Qt::Horizontal ? size.width : size.height) + 3, colors);
            }
        }
        dirty = false;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, ticks);
    painter.setPen(QPen(colors.mouseMark, 1));
    // The mouse position is stored in global coordinates and converted at each paint. A global
    // coordinate of 0 on this axis draws no mark.
    const QPoint local = mapFromGlobal(mouse);
    if (axis == Qt::Horizontal && mouse.x() != 0)
        painter.drawLine(local.x(), 0, local.x(), height() - 1);
    else if (axis == Qt::Vertical && mouse.y() != 0)
        painter.drawLine(0, local.y(), width() - 1, local.y());
}

// Renders one viewport's stretch of the ruler into the pixmap, starting at offset. The pass with
// offset 0 must come first: it also draws the edge lines for the full length, while a later pass
// adds the divider.
void Ruler::renderTicks(FastViewport* viewport, int offset, const RulerColors& colors)
{
    if (!viewport)
        return;
    const bool horizontal = axis == Qt::Horizontal;
    const GPU::ViewTransform& view = viewport->View();
    const ISize viewportSize = view.viewportSize();
    const int extent = horizontal ? viewportSize.width : viewportSize.height;
    const QPoint origin = assistant->origin();
    // Without a usable image the ruler measures the bare viewport at scale 1, from 0 to its full
    // extent.
    double scale = 1;
    double originPixels = horizontal ? origin.x() : origin.y();
    double start = 0, end = extent;
    if (view.baseImageUsable()) {
        const ISize image = view.baseImageSize();
        scale = viewport->ImageZoom();
        originPixels *= scale;
        const IRect mapped = view.imageToViewportIRect({0, 0, image.width, image.height});
        start = horizontal ? mapped.x0 : mapped.y0;
        end = horizontal ? mapped.x1 : mapped.y1;
    }
    const double uiScale = Style::styleScale();
    const double unitPixels =
        pixels_per_unit(colors.unit, scale, assistant->resolution(axis), end - start);

    QPainter painter(&ticks);
    const int w = ticks.width(), h = ticks.height();
    const QRect segment = horizontal ? QRect(QPoint(offset, 0), QPoint(offset + extent, h - 1))
                                     : QRect(QPoint(0, offset), QPoint(w - 1, offset + extent));
    // This fill covers the whole pixmap, so it is limited to the first pass; in a second pass it
    // would erase the first viewport's ticks.
    if (Style::isModernStyle() && offset == 0)
        painter.fillRect(ticks.rect(), colors.background);
    painter.setClipRect(segment);
    // The vertical fill stops one column short, which keeps the edge line from the first pass
    // intact when the second pass runs.
    painter.fillRect(horizontal ? segment : segment.adjusted(0, 0, -1, 0), colors.background);

    if (is_drawable_scale(unitPixels)) {
        const TickStep step = choose_tick_step(colors.unit, unitPixels, uiScale);
        const double spacing = unitPixels * step.step;
        QFont font = painter.font();
        font.setPixelSize(int(10 * uiScale));
        painter.setFont(font);
        const int midLength = int(4 * uiScale);
        const int smallLength = int(3 * uiScale);
        const double midSpacing = spacing / step.divisions;
        const double smallSpacing = midSpacing / step.subdivisions;
        // Small ticks closer than about 3.5 pixels would merge, so they are dropped. A spacing of
        // 100 with 5 divisions and 2 subdivisions gives 20 and then 10, which is drawn.
        const bool smallTicks = smallSpacing > 3.5 && step.subdivisions >= 2;
        const int thickness = horizontal ? segment.height() : segment.width();
        const double baseline = int(10 * uiScale) - 2 * uiScale;
        auto tick = [&](int at, int length) {
            if (horizontal)
                painter.drawLine(at, thickness - length, at, thickness - 1);
            else
                painter.drawLine(thickness - length, at, thickness - 1, at);
        };
        painter.setPen(QPen(colors.marks, 1));
        // ruler_ticks() works in the viewport's own coordinates, so offset is added only when
        // placing the result in the pixmap.
        for (const RulerTick& labelled : ruler_ticks(start + originPixels, unitPixels, step.step, extent)) {
            const int x = int(labelled.position + offset);
            const QString label = QString::number(labelled.label);
            if (horizontal) {
                painter.drawLine(x, 0, x, segment.height() - 1);
                painter.drawText(QPointF(x + 2, int(baseline)), label);
            } else {
                painter.drawLine(0, x, segment.width() - 1, x);
                painter.save();
                // Text rotated by 270 degrees runs upwards, so it starts a label's width below the
                // tick and ends 2.5 pixels below it.
                painter.translate(baseline, painter.fontMetrics().horizontalAdvance(label) + x + 2.5);
                painter.rotate(270);
                painter.drawText(QPointF(0, 0), label);
                painter.restore();
            }
            for (int j = 0; j < step.divisions; ++j) {
                const double mid = x + j * midSpacing;
                // Division 0 is the labelled line itself and gets no mid tick, but its small ticks
                // are still drawn below.
                if (j > 0)
                    tick(int(mid + 0.5), midLength);
                if (smallTicks)
                    for (int s = 1; s < step.subdivisions; ++s)
                        tick(int(mid + s * smallSpacing + 0.5), smallLength);
            }
        }
    }

    QColor faint = colors.marks;
    faint.setAlpha(85);
    if (offset == 0) {
        // The clip still covers just this viewport's segment and has to be widened, or the edge
        // lines would stop at its end.
        painter.setClipRect(ticks.rect());
        painter.setPen(QPen(colors.marks, 1));
        if (horizontal)
            painter.drawLine(0, h - 1, w - 1, h - 1);
        else
            painter.drawLine(w - 1, 0, w - 1, h - 1);
        painter.setPen(QPen(faint, 1));
        if (horizontal)
            painter.drawLine(0, 0, 0, h);
        else
            painter.drawLine(0, 0, w - 2, 0);
    } else {
        // The divider begins before this segment, so the clip would cut it off.
        painter.setClipping(false);
        if (horizontal)
            painter.fillRect(QRect(QPoint(offset - 2, 0), QPoint(offset, h - 1)), colors.background);
        else
            painter.fillRect(QRect(QPoint(0, offset - 2), QPoint(w - 2, offset)), colors.background);
    }
}

void Ruler::keyPressEvent(QKeyEvent* event)
{
    if (imageWindow)
        forwardKeyToView(imageWindow, *event);
}

void Ruler::keyReleaseEvent(QKeyEvent* event)
{
    if (imageWindow)
        forwardKeyToView(imageWindow, *event);
}

} // namespace Vemra::DataView
