// The classic skin's tool buttons: the scroll buttons of tab bars, the program's shaped
// buttons (with the halo behind hovered text-only ones) and Qt's own tool buttons with the
// skin's hover colours.

#include "common/StyleOptionChecks.h"
#include "common/TextHalo.h"
#include "common/WidgetKinds.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleHelpers.h"
#include "style/classic/VemraStyle.h"

#include <QPainter>
#include <QPixmapCache>
#include <QTabBar>
#include <QToolButton>

namespace Vemra::Style {

// Picks one of three painters, and the order matters: a tab bar's scroll button is recognised
// first, so its shape is not consulted. Shapes other than the three listed, including none at all,
// fall through to Qt's own drawing.
void VemraStyle::drawToolButton(const QStyleOptionToolButton* button, QPainter* painter, const QWidget* widget) const
{
    if (isTabBarScrollButton(widget)) {
        drawTabBarScrollButton(button, painter, widget);
        return;
    }
    const QString shape = shapeOf(widget);
    if (shape == QLatin1String("None") || shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton")) {
        drawShapedToolButton(button, shape, painter, widget);
        return;
    }
    drawPlainToolButton(button, painter, widget);
}

void VemraStyle::drawPlainToolButton(const QStyleOptionToolButton* button, QPainter* painter,
                                     const QWidget* widget) const
{
    // The caller's option is const, so the hover colours go into a copy that ends with this call.
    QStyleOptionToolButton copy = *button;
    if (copy.state & State_Enabled) {
        const QColor highlighted = copy.palette.color(QPalette::HighlightedText);
        const bool hovered = copy.state & State_MouseOver;
        if (hovered)
            setPaletteBrushAll(copy.palette, QPalette::ButtonText, highlighted);
        // A button without a widget passes null on to shapeOf, and a top-level one does the same.
        const QString parentShape = shapeOf(widget ? widget->parentWidget() : nullptr);
        // Only buttons with a menu get the Dark role changed: under a TopBar parent whenever they
        // are enabled, under a ToolBar parent only while hovered.
        if ((copy.features & QStyleOptionToolButton::HasMenu) &&
            (parentShape == QLatin1String("TopBar") || (parentShape == QLatin1String("ToolBar") && hovered)))
            setPaletteBrushAll(copy.palette, QPalette::Dark, highlighted);
    }
    // The qualified name goes straight to the base implementation, so this call cannot come back
    // into an override of drawComplexControl.
    QCommonStyle::drawComplexControl(CC_ToolButton, &copy, painter, widget);
}

void VemraStyle::drawTabBarScrollButton(const QStyleOptionToolButton* button, QPainter* painter,
                                        const QWidget* widget) const
{
    // The widget is dereferenced here, so this path needs a non-null one. The fill comes from the
    // widget's own palette, while the outline and arrow colours come from the option.
    drawTabScrollButtonBox(button, painter, widget->palette().color(QPalette::Window));
}

void VemraStyle::drawTabScrollButtonBox(const QStyleOptionToolButton* button, QPainter* painter, QColor fill) const
{
    const PainterStateGuard guard(painter, false);
    const QRect& o = button->rect;
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's size. A tall 16x24
    // button becomes 15x22 and is outlined as 16x23, leaving its last row free; a wide 24x16 one
    // leaves its last column free. A square button counts as wide.
    const QRect r = o.width() < o.height() ? o.adjusted(0, 0, -1, -2) : o.adjusted(0, 0, -2, -1);
    QColor arrow = extendedPaletteColor(*extendedPalette(), SliderArrow, button->palette.color(QPalette::BrightText));
    // Disabled wins over hover. The arrow then lies halfway to the fill: channels 200 and 51 give
    // (50*200 + 50*51) / 100 = 125. Hovering lightens fill and arrow by the same factor, more
    // strongly while pressed or checked.
    if (!(button->state & State_Enabled)) {
        arrow = mixColors(arrow, fill, 50);
    } else if (button->state & State_MouseOver) {
        const int factor = (button->state & (State_Sunken | State_On)) ? 120 : 110;
        fill = fill.lighter(factor);
        arrow = arrow.lighter(factor);
    }
    // The Active group is named outright, so the outline keeps its colour when the button is
    // disabled or its window inactive.
    painter->setPen(button->palette.color(QPalette::Active, QPalette::Midlight));
    painter->setBrush(fill);
    painter->drawRect(r);
    painter->setPen(arrow);
    // Both sizes are cut to whole pixels: at scale 1.25 the arrow has 5 lines and a tip offset of
    // 2, not 2.5.
    drawArrowLines(painter, r.center(), static_cast<int>(4 * scale), static_cast<int>(2 * scale),
                   arrowDirection(button->arrowType));
}

// Paints from back to front: panel or background, icon, halo, text, menu indicator. Each later
// step relies on the earlier ones lying beneath it.
void VemraStyle::drawShapedToolButton(const QStyleOptionToolButton* button, const QString& shape, QPainter* painter,
                                      const QWidget* widget) const
{
    const bool enabled = button->state & State_Enabled;
    const bool hovered = button->state & State_MouseOver;
    // A null icon reports an invalid size. With no text either, the button would show nothing, so
    // even a "None" shape gets the panel in that case.
    const bool noPicture = !button->icon.actualSize(QSize(512, 512)).isValid() && button->text.isEmpty();
    if (shape != QLatin1String("None") || noPicture)
        drawPrimitive(PE_PanelButtonTool, button, painter, widget);
    else if (widget && widget->autoFillBackground())
        painter->fillRect(button->rect, widget->palette().brush(QPalette::Window));

    if (button->toolButtonStyle != Qt::ToolButtonTextOnly && !button->icon.isNull()) {
        // Disabled is tested first, and a pressed state counts only under the mouse: a button held
        // down with the pointer moved away shows its Normal icon.
        QIcon::Mode mode = QIcon::Normal;
        if (!enabled)
            mode = QIcon::Disabled;
        else if (hovered)
            mode = (button->state & State_Sunken) ? QIcon::Selected : QIcon::Active;
        button->icon.paint(painter, alignedRect(button->direction, Qt::AlignCenter, button->iconSize, button->rect),
                           Qt::AlignCenter, mode, (button->state & State_On) ? QIcon::On : QIcon::Off);
    }

    if (button->toolButtonStyle != Qt::ToolButtonIconOnly && !button->text.isEmpty()) {
        int alignment = Qt::AlignCenter;
        QRect textRect = button->rect;
        // Rounded to whole pixels: 1 at scale 1, 3 at scale 2.
        const int raise = qRound(1.4 * scale);
        if (button->toolButtonStyle == Qt::ToolButtonTextUnderIcon)
            alignment = Qt::AlignHCenter | Qt::AlignBottom;
        if (button->toolButtonStyle == Qt::ToolButtonTextOnly) {
            // Only the top edge moves, so the rectangle grows and vertically centred text rises by
            // about half of raise.
            textRect.setTop(textRect.top() - raise);
            // A Preferred vertical policy marks the text-only buttons whose text may wrap; they
            // are left-aligned instead of centred.
            if (widget && widget->sizePolicy().verticalPolicy() == QSizePolicy::Preferred)
                alignment = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
            if (shape == QLatin1String("None") && enabled && hovered) {
                // The halo pixmap is r larger than the button on each side, hence the shift by
                // (-r, -r). It is drawn before the text so that the text stays on top, and it
                // takes the painter's font so that its letters have the same shape.
                const int r = qRound(5 * scale);
                painter->drawPixmap(button->rect.topLeft() - QPoint(r, r),
                                    textHalo(button, alignment, r, raise, painter->font()));
            }
        }
        drawItemText(painter, textRect, alignment, button->palette, enabled, button->text, QPalette::ButtonText);
    }

    if (button->features & QStyleOptionToolButton::HasMenu)
        drawToolButtonMenuIndicator(button, shape, painter, widget);
}

QPixmap VemraStyle::textHalo(const QStyleOptionToolButton* button, int alignment, int radius, int raise,
                             const QFont& font) const
{
    // The canvas leaves a margin of radius for the glow to spread into. For a 60x20 button with
    // radius 5 and raise 1 it is 70x30, with the text rectangle starting at (5, 4).
    return cachedGlow(button, button->rect.size() + QSize(2 * radius, 2 * radius),
                      QRect(QPoint(radius, radius - raise), button->rect.size()), alignment, radius,
                      button->palette.color(QPalette::BrightText), font);
}

QPixmap VemraStyle::cachedGlow(const QStyleOptionToolButton* button, QSize size, const QRect& textRect, int alignment,
                               int radius, const QColor& glow, const QFont& font) const
{
    // The key holds the text, font, size, glow colour, scale, alignment and text offset. Calls
    // that differ only in something else share one pixmap, so a new input that changes the picture
    // has to be added here.
    const QString key = QStringLiteral("$vemra_halo-%1-%2-%3x%4-%5-%6-%7-%8,%9")
                            .arg(button->text, font.key())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(glow.rgba())
                            .arg(scale)
                            .arg(alignment)
                            .arg(textRect.x())
                            .arg(textRect.y());
    QPixmap halo;
    if (QPixmapCache::find(key, &halo))
        return halo;
    QImage text(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before the text is drawn over it.
    text.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the image is handed to haloAround.
        QPainter textPainter(&text);
        textPainter.setFont(font);
        // Passing true for enabled keeps the dithered and etched variants of drawItemText out of
        // the halo.
        drawItemText(&textPainter, textRect, alignment, button->palette, true, button->text, QPalette::ButtonText);
    }
    halo = QPixmap::fromImage(haloAround(text, radius, glow));
    QPixmapCache::insert(key, halo);
    return halo;
}

// Draws either a small arrow in the corner, when the menu has no section of its own, or a separate
// menu section with its own panel and arrow.
void VemraStyle::drawToolButtonMenuIndicator(const QStyleOptionToolButton* button, const QString& shape,
                                             QPainter* painter, const QWidget* widget) const
{
    State state = button->state;
    // An auto-raise button is flat until the mouse is over it; with Raised removed, the test
    // further down draws no panel for it.
    if ((state & State_AutoRaise) && !(state & State_MouseOver))
        state &= ~State_Raised;
    if (!(button->subControls & SC_ToolButtonMenu)) {
        if (shape == QLatin1String("None"))
            return;
        QStyleOptionToolButton arrow = *button;
        arrow.state = state;
        const int side = pixelMetric(PM_MenuButtonIndicator, button, widget) - static_cast<int>(6 * scale);
        const int bottom = button->rect.bottom() - button->rect.top();
        arrow.rect = QRect(QPoint(button->rect.right() - side + 1, bottom - side + 1), QSize(side, side));
        drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
        return;
    }
    // A plain option is enough for the two primitives, and it leaves the button's own state and
    // rectangle alone.
    QStyleOption menu;
    menu.palette = button->palette;
    menu.state = state;
    // When the menu section is the active one, it is drawn pressed even if the rest of the button
    // is not.
    const bool menuActive = button->activeSubControls & SC_ToolButtonMenu;
    if (menuActive)
        menu.state |= State_Sunken;
    menu.rect = subControlRect(CC_ToolButton, button, SC_ToolButtonMenu, widget);
    if ((menu.state & (State_Raised | State_Sunken | State_On)) || menuActive)
        drawPrimitive(PE_PanelButtonTool, &menu, painter, widget);
    // The panel has already used the full section; the arrow is drawn in a rectangle one pixel
    // smaller at the left, top and bottom.
    menu.rect.adjust(1, 1, 0, -1);
    drawPrimitive(PE_IndicatorArrowDown, &menu, painter, widget);
}

} // namespace Vemra::Style
