// The shadow skins' control elements: tabs under a header band whose outlines open away from the
// current tab, menus that frame a checked icon only in icon menus, slimmer scroll-bar sliders,
// the pop-up background and tab push buttons that join their neighbours. The rest is Modern's.

#include "common/DrawnAsEnabled.h"
#include "common/StyleOptionChecks.h"
#include "style/ExtendedColorRole.h"
#include "style/shadow/ShadowStyle.h"
#include "style/StyleHelpers.h"
#include "style/StyledTabOption.h"
#include "style/UiScale.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSlider>
#include <QTabBar>

namespace Vemra::Style {

namespace {

// Unlike a mere presence test, this needs the value to be true; a null widget counts as false.
bool flagOf(const QWidget* widget, const char* name)
{
    return widget && widget->property(name).toBool();
}

// The widget library's own tab bar and floating dock; the style library does not link it, so
// they are known by their class names.
bool isLibraryTabBar(const QWidget* widget)
{
    return widget->inherits("Vemra::GUI::TabBar");
}

// Starts with the widget itself and follows the parents past window borders, so a dock that is its
// own window is found too.
bool insideFloatingDock(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->inherits("Vemra::GUI::FloatingDock"))
            return true;
    return false;
}

// The tab's rectangle once its pane-side edge has moved away from the pane and its outer edge
// out by dy; a first tab of the library's bars grows backwards by dx.
QRectF shiftedTabRect(const QRect& r, QTabBar::Shape shape, double dx, double dy)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    switch (shape) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth:
        return {x - dx, y + 1, w + dx, h + dy - 1};
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest:
        return {x - dy, y - dx, w + dy - 1, h + dx};
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast:
        return {x + 1, y - dx, w + dy - 1, h + dx};
    default:
        return {x - dx, y - dy, w + dx, h + dy - 1};
    }
}

// The part of a tab that faces the pane, which stays square.
QRectF paneSide(const QRectF& t, QTabBar::Shape shape, double radius)
{
    switch (shape) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth:
        return {t.x(), t.y(), t.width(), t.height() - radius};
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest:
        return {t.x() + radius, t.y(), t.width() - radius, t.height()};
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast:
        return {t.x(), t.y(), t.width() - radius, t.height()};
    default:
        return {t.x(), t.y() + radius, t.width(), t.height() - radius};
    }
}

// The line along the pane side that joins a selected tab to its pane, one pixel short at both ends.
QLineF paneLine(const QRectF& t, QTabBar::Shape shape)
{
    const double x = t.x(), y = t.y(), w = t.width(), h = t.height();
    switch (shape) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth:
        return {x + 1, y, x + w - 1, y};
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest:
        return {x + w, y + 1, x + w, y + h - 1};
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast:
        return {x, y + 1, x, y + h - 1};
    default:
        return {x + 1, y + h, x + w - 1, y + h};
    }
}

} // namespace

void ModernDarkShadow::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (!option || !painter)
        return;
    // A local of the whole function, so it lives until the chosen branch has finished drawing.
    const DrawnAsEnabled asEnabled(option, widget);
    switch (element) {
    case CE_TabBarTabShape:
        // Outlines that open away from the current tab need the bar's tabs; on any other widget
        // a tab is drawn as in the Modern skins.
        if (const auto* tab = tabOption(option)) {
            if (const auto* bar = qobject_cast<const QTabBar*>(widget))
                drawShadowTabShape(tab, painter, bar);
            else
                ModernStyle::drawControl(element, option, painter, widget);
        }
        return;
    case CE_MenuItem:
        if (const auto* item = optionOf<QStyleOptionMenuItem>(option))
            drawModernMenuItem(item, painter, widget, true);
        return;
    case CE_ScrollBarSlider:
        // Without a widget the slider is not drawn at all; there is no fall back to the base
        // class.
        if (const auto* bar = optionOf<QStyleOptionSlider>(option); bar && widget)
            drawPillSlider(bar, painter, widget, true);
        return;
    default:
        break;
    }
    // Qt's ControlElement has no enumerators for the pop-up panel and the styled tab, so they are
    // compared here, after the switch.
    if (element == CE_PopupPanel) {
        if (widget)
            drawShadowPopupPanel(option, painter, widget);
        return;
    }
    if (element == CE_StyledTab) {
        // The option shares its type number with ordinary tool-button options, so the version has
        // to match as well before the cast.
        if (option->type == QStyleOption::SO_ToolButton && option->version == StyledTabOption::Version) {
            const auto* tab = static_cast<const StyledTabOption*>(option);
            // The presence of either property selects the joined drawing, even when its value is
            // false; drawJoinedStyledTab then reads the values.
            if (widget && (widget->property("After").isValid() || widget->property("Before").isValid()))
                drawJoinedStyledTab(tab, painter, widget);
            else
                ModernStyle::drawControl(element, option, painter, widget);
        }
        return;
    }
    ModernStyle::drawControl(element, option, painter, widget);
}

void ModernDarkShadow::drawShadowTabShape(const QStyleOptionTab* tab, QPainter* painter, const QTabBar* bar) const
{
    const PainterStateGuard guard(painter, true);
    // shiftedTabRect may push edges beyond the tab, and the clip cuts them off. That is how the
    // outer line of some tabs disappears.
    painter->setClipRect(tab->rect);
    const QWidget* parent = bar->parentWidget();
    const bool prefTab = flagOf(parent, "PrefTab");
    const bool allTabs = flagOf(parent, "AllTabs");
    const bool tabDoc = flagOf(parent, "TabDoc");
    const bool libraryBar = isLibraryTabBar(bar);
    const bool inFloat = libraryBar && insideFloatingDock(bar);
    // The position comes from the style option; a bar's only tab counts as first too.
    const bool first = tab->position == QStyleOptionTab::Beginning || tab->position == QStyleOptionTab::OnlyOneTab;
    const bool roundFirst = allTabs || prefTab;
    const int count = bar->count();

    const QColor line = tab->palette.color(QPalette::Active, QPalette::Midlight);
    const QColor header = skinColour(ActiveTabHeaderColor);
    QColor selectedFill = skinColour(TabRealBackgroundColor);
    // A valid ActiveTabColor on the bar takes precedence over the skin's colour for the selected
    // tab.
    const QColor own = bar->property("ActiveTabColor").value<QColor>();
    if (own.isValid())
        selectedFill = own;

    const bool special = libraryBar || tabDoc;
    // With dy at 1 the outer outline is centred half a pixel outside the tab, so the clip hides it
    // whole. At 0.7 it is centred 0.2 outside, and a faint antialiased part remains. Bars that are
    // neither the library's nor under a TabDoc parent are not moved outwards.
    const double dy = !special ? 0.0 : (libraryBar && !tabDoc && !inFloat) ? 0.7 : 1.0;
    const double dx = special && first ? 1.0 : 0.0;
    const QRectF t = shiftedTabRect(tab->rect, tab->shape, dx, dy);
    const double x = t.x(), y = t.y(), w = t.width(), h = t.height();
    const double radius = scaled(6);
    const bool selected = tab->state & State_Selected;

    // The header band lies behind the tabs and is left out for a single tab. Its outer corner is
    // rounded at the last tab, and at the first one only under an AllTabs or PrefTab parent.
    if (count > 1) {
        QPainterPath band;
        QLineF topLine(x, y + 0.5, x + w, y + 0.5);
        if (first && roundFirst) {
            band.moveTo(x, y + h - 1);
            band.lineTo(x, y + radius);
            // Qt counts angles anticlockwise from three o'clock, so 180 with a sweep of -90 runs
            // clockwise from the left edge to the top: with a radius of 6, from (x, y + 6) to (x +
            // 6, y).
            band.arcTo(QRectF(x, y, 2 * radius, 2 * radius), 180, -90);
            band.lineTo(x + w, y);
            band.lineTo(x + w, y + h - 1);
            band.closeSubpath();
            topLine.setP1(QPointF(x + w - radius, y + 0.5));
        } else if (tab->position == QStyleOptionTab::End) {
            band.moveTo(x, y);
            band.lineTo(x + w - radius, y);
            band.arcTo(QRectF(x + w - 2 * radius, y, 2 * radius, 2 * radius), 90, -90);
            band.lineTo(x + w, y + h - 1);
            band.lineTo(x, y + h - 1);
            band.closeSubpath();
            topLine.setP2(QPointF(x + radius, y + 0.5));
        } else {
            band.addRect(QRectF(x, y, w, h - 1));
        }
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->fillPath(band, header);
        painter->setPen(line);
        painter->drawLine(topLine);
        painter->setRenderHint(QPainter::Antialiasing, false);
    }

    // The half-pixel inset centres a one-pixel pen on whole pixels; without it the antialiased
    // lines would blur over two.
    const QRectF o(x + 0.5, y + 0.5, w - 1, h - 1);
    if (count > 1 && !selected) {
        // An open outline on the side away from the current tab.
        QPainterPath outline;
        // This first tab gets its left and top lines with a square corner, and no line on the
        // right.
        if (first && !inFloat && !roundFirst) {
            outline.moveTo(o.left(), o.bottom());
            outline.lineTo(o.topLeft());
            outline.lineTo(o.topRight());
        } else {
            // The style option carries no index, so the tab is looked up by its centre point; the
            // first tab is taken as index 0.
            const int index = first ? 0 : bar->tabAt(tab->rect.center());
            // The current tab lies before this one, so the outline leaves the left side open and
            // rounds the top right corner. With current tab 1, tab 3 takes this branch and tab 0
            // the other, which is its mirror image.
            if (bar->currentIndex() < index) {
                outline.moveTo(o.topLeft());
                outline.lineTo(o.right() - radius, o.top());
                outline.arcTo(QRectF(o.right() - 2 * radius, o.top(), 2 * radius, 2 * radius), 90, -90);
                outline.lineTo(o.bottomRight());
            } else {
                const double r = first && inFloat ? scaled(8) : radius;
                outline.moveTo(o.bottomLeft());
                outline.lineTo(o.left(), o.top() + r);
                outline.arcTo(QRectF(o.left(), o.top(), 2 * r, 2 * r), 180, -90);
                outline.lineTo(o.topRight());
            }
        }
        painter->setPen(line);
        painter->setBrush(Qt::NoBrush);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawPath(outline);
        painter->setRenderHint(QPainter::Antialiasing, false);
        // Below this point the tab is either selected or alone in its bar.
        return;
    }

    // The selected tab, or a bar's only tab: a closed shape with round outer corners.
    QPainterPath shape;
    // The shape is built from overlapping pieces. Winding fill keeps the overlaps filled, and
    // simplified() below merges the pieces so that no inner edges are stroked.
    shape.setFillRule(Qt::WindingFill);
    if (first && !roundFirst) {
        const double big = scaled(8);
        // The rounded piece starts half of big further right and supplies the round top right
        // corner; the rectangle below it squares the bottom. The last piece settles the top left
        // corner: a circle of radius big in a floating dock, otherwise a rectangle that makes it
        // square.
        shape.addRoundedRect(QRectF(o.x() + big / 2, o.y(), o.width() - big / 2, o.height()), radius, radius);
        shape.addRect(QRectF(o.x(), o.y() + big, o.width(), o.height() - big));
        if (inFloat)
            shape.addEllipse(QRectF(o.x(), o.y(), 2 * big, 2 * big));
        else
            shape.addRect(QRectF(o.x(), o.y(), o.width() - radius, o.height()));
    } else {
        shape.addRoundedRect(o, radius, radius);
        shape.addRect(paneSide(o, tab->shape, radius));
    }
    painter->setPen(line);
    // A single tab that is not selected takes the header colour, as no band was painted behind it.
    painter->setBrush(selected ? selectedFill : header);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawPath(shape.simplified());
    if (selected) {
        painter->setPen(selectedFill);
        // Paints over the border on the pane side in the fill colour, so the selected tab opens
        // into its pane. This has to follow drawPath.
        painter->drawLine(paneLine(o, tab->shape));
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
}

void ModernDarkShadow::drawShadowPopupPanel(const QStyleOption* option, QPainter* painter,
                                            const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    // The panel stays b pixels short of the widget's right and bottom edges. With b at 4, a 200 x
    // 100 widget gets an outline from 0.5 to 195.5 across and to 95.5 down.
    const int b = qRound(scaled(4));
    const int radius = qRound(scaled(6));
    const QPalette& pal = option->palette;
    painter->setPen(pal.color(QPalette::Midlight));
    // The first matching flag wins: NewsWidgetsContainer is tested before TXTpopup, and a widget
    // with neither gets the Base brush.
    if (flagOf(widget, "NewsWidgetsContainer"))
        painter->setBrush(pal.brush(QPalette::Window));
    else if (flagOf(widget, "TXTpopup"))
        painter->setBrush(skinColour(ComboboxNormalColor));
    else
        painter->setBrush(pal.brush(QPalette::Base));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawRoundedRect(QRectF(0.5, 0.5, widget->width() - b - 1, widget->height() - b - 1), radius, radius);
}

void ModernDarkShadow::drawJoinedStyledTab(const StyledTabOption* tab, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    // The colours come from the widget's palette, not from the one in the option.
    const QPalette pal = widget->palette();
    painter->fillRect(tab->rect, pal.color(QPalette::Window));
    const double s = styleScale();
    // The pen is a whole number of pixels wide: 1 at a scale of 1.25, 2 at 1.5. Its half, hw, is
    // the offset that puts lines on pixel edges.
    const int p = qRound(s);
    QPen pen(pal.color(QPalette::Midlight), p, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter->setBrush(pal.brush(QPalette::Base));
    painter->setRenderHint(QPainter::Antialiasing, true);
    // After wins when both are set.
    const bool after = widget->property("After").toBool();
    const bool before = !after && widget->property("Before").toBool();
    const double hw = p / 2.0;
    const double radius = 5 * s;
    const double x0 = tab->rect.x(), y0 = tab->rect.y();
    const double W = tab->rect.width(), H = tab->rect.height();
    const double half = W / 2;
    // A button that is neither checked nor dashed, or whose After and Before are both false, gets
    // no frame, just the fill, the bottom line and its label.
    if ((tab->checked || tab->dashed) && (after || before)) {
        // The rounded corner lies on the far side from the neighbour the button joins.
        QPainterPath shape;
        shape.setFillRule(Qt::WindingFill);
        if (after) {
            // For W = 100, H = 30 and s = 1 the rounded piece spans 0.5 to 49.5 and the next
            // rectangle 45 to 100.5, so the right border falls outside the button and it runs on
            // into its neighbour. The third rectangle squares the lower left corner, leaving just
            // the upper left one round.
            shape.addRoundedRect(QRectF(x0 + hw, y0 - hw, half - 2 * hw, H + 2 * hw), radius, radius);
            shape.addRect(QRectF(x0 + half - radius, y0 - hw, W - half + hw + radius, H + 2 * hw));
            shape.addRect(QRectF(x0 + hw, y0 + H / 2, half - 2 * hw, H + hw - H / 2));
        } else {
            // The mirror image: the left border falls outside at -0.5, and the rounded piece, from
            // 45 to 99.5, keeps its upper right corner.
            shape.addRect(QRectF(x0 - hw, y0 - hw, half, H + 2 * hw));
            shape.addRoundedRect(QRectF(x0 + half - radius, y0 - hw, W - half - hw + radius, H + 2 * hw), radius,
                                 radius);
            shape.addRect(QRectF(x0 + half, y0 + H / 2, W - half - hw, H + hw - H / 2));
        }
        QPen outline = pen;
        // A checked button has a solid frame; one that is merely dashed has a broken one.
        if (!tab->checked)
            outline.setStyle(Qt::DashLine);
        painter->setPen(outline);
        painter->drawPath(shape.simplified());
    }
    // A checked button gets no bottom line and so stays open below. The square cap lengthens the
    // line by hw at both ends, which makes it W long.
    if (!tab->checked) {
        painter->setPen(pen);
        painter->drawLine(QLineF(hw, H - hw, W - hw, H - hw));
    }
    // The label comes last, so that neither fill nor frame covers it.
    drawStyledTabLabel(tab, painter, pal);
}

} // namespace Vemra::Style
