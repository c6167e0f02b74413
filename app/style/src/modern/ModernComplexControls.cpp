// The Modern skins' complex controls: rounded spin and combo boxes with arrow pictures, scroll
// bars without arrows, two-colour sliders with round handles, tool buttons with a text glow,
// the news button with a focus frame and the colour slider with a triangular handle.

#include "common/DrawnAsEnabled.h"
#include "common/StyleOptionChecks.h"
#include "common/WidgetKinds.h"
#include "style/ComplexControlOptions.h"
#include "style/ExtendedColorRole.h"
#include "style/modern/ModernStyle.h"
#include "style/PaletteFiles.h"
#include "style/SkinMetrics.h"
#include "style/StyleHelpers.h"
#include "style/modern/ModernPanels.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QStyleOptionToolButton>

namespace Vemra::Style {

namespace {

// An unset property reads as an invalid QVariant, whose toBool is false, so a widget opts in by
// setting the property and a null widget has no flags.
bool flagOf(const QWidget* widget, const char* name)
{
    return widget && widget->property(name).toBool();
}

} // namespace

// The folder is the object name of the application's style, not of the instance that draws. With
// the name ModernGray and the kind "checked" the path is
// :/Styles/ModernGray/components/arrow_down-checked.svg.
QString ModernStyle::arrowPicture(const char* kind)
{
    return QStringLiteral(":/Styles/") + QApplication::style()->objectName() + QStringLiteral("/components/arrow_down-") +
           QLatin1String(kind) + QStringLiteral(".svg");
}

// Compares the same object name that picks the folder in arrowPicture, so picture and factor
// change together when the application's style does.
int ModernStyle::arrowLightening()
{
    return QApplication::style()->objectName() == QLatin1String("ModernGray") ? 150 : 100;
}

// Callers draw their control first, so the translucent frame blends over it. The two-pixel stroke
// is centred on a rectangle inset by one, which keeps it inside the option: at a width of 100 the
// path runs from 1 to 99 and the stroke covers 0 to 100.
void ModernStyle::drawModernFocusFrame(const QStyleOption* option, QPainter* painter) const
{
    if (!(option->state & State_HasFocus))
        return;
    const PainterStateGuard guard(painter, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setOpacity(0.7);
    painter->setPen(QPen(skinColour(OnKeyBoardFocusColor), 2));
    painter->setBrush(Qt::NoBrush);
    const QRect& r = option->rect;
    painter->drawRoundedRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2), scaled(4), scaled(4));
}

// Picks the drawing method by control and hands it the option cast to its subclass. A control
// known here whose option fails the cast is left undrawn and does not fall through to VemraStyle,
// which is why the returns stand outside the conditions. The false arguments choose the look
// without the shadow skins' variations.
void ModernStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (!option || !painter)
        return;
    // Needs a name: a temporary would be destroyed at the end of this statement, before the
    // drawing below begins.
    const DrawnAsEnabled asEnabled(option, widget);
    switch (control) {
    case CC_SpinBox:
        if (const auto* spin = optionOf<QStyleOptionSpinBox>(option))
            drawModernSpinBox(spin, painter, widget);
        return;
    case CC_ComboBox:
        if (const auto* combo = optionOf<QStyleOptionComboBox>(option))
            drawModernComboBox(combo, painter, widget);
        return;
    case CC_ScrollBar:
        if (const auto* bar = optionOf<QStyleOptionSlider>(option))
            drawModernScrollBar(bar, painter, widget, false);
        return;
    case CC_Slider:
        if (const auto* slider = optionOf<QStyleOptionSlider>(option))
            drawModernSlider(slider, painter, widget, false);
        return;
    case CC_ToolButton:
        // The widget is required because the tool-button path reads its palette and size policy
        // without checking for null.
        if (const auto* button = optionOf<QStyleOptionToolButton>(option); button && widget)
            drawModernToolButton(button, painter, widget);
        return;
    default:
        break;
    }
    if (control == CC_NewsButton) {
        if (const auto* news = qstyleoption_cast<const NewsButtonOption*>(option)) {
            drawNewsButton(news, painter);
            drawModernFocusFrame(news, painter);
        }
        return;
    }
    if (control == CC_ColorSlider) {
        if (const auto* slider = qstyleoption_cast<const ColorSliderOption*>(option))
            drawModernColorSlider(slider, painter, widget, false);
        return;
    }
    VemraStyle::drawComplexControl(control, option, painter, widget);
}

// Paints the field's background and frame, with the down arrow last so that it lies on top. The
// frame's rectangle is inset by half the pen width to keep the stroke inside the option: with
// focus and a 100 by 24 option, w is 2, the box is 98 by 22 at (1, 1) and the stroke reaches the
// option's edges.
void ModernStyle::drawModernSpinBox(const QStyleOptionSpinBox* spin, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    const QRect& r = spin->rect;
    const bool focus = spin->state & State_HasFocus;
    const bool boxBorder = flagOf(widget, "boxBorder");
    // Focus takes precedence over boxBorder. A boxBorder frame stays one pixel wide at any scale,
    // while the ordinary frame's width follows the scale.
    const int w = focus ? 2 : boxBorder ? 1 : qRound(scaled(1));
    QPen pen(skinColour(focus ? OnKeyBoardFocusColor : SpinBoxFrameColor), w);
    // Qt's default bevel join would cut the corners of the square boxBorder frame; the miter join
    // keeps them sharp.
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(skinColour(SpinBoxBackgroundColor));
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF box(r.left() + w / 2.0, r.top() + w / 2.0, r.width() - w, r.height() - w);
    if (boxBorder)
        painter->drawRect(box);
    else
        painter->drawRoundedRect(box, scaled(4), scaled(4));
    drawSpinBoxDownArrow(spin, painter, widget, scaled(3));
}

// Puts the picture at the middle of the down button, moved left by leftShift and down by one
// scaled pixel. The shift is used as given, so the caller scales it beforehand. The picture
// depends on the enabled state alone; hovering or pressing does not change it.
void ModernStyle::drawSpinBoxDownArrow(const QStyleOptionSpinBox* spin, QPainter* painter, const QWidget* widget,
                                       double leftShift) const
{
    if (!flagOf(widget, "SpinBoxDownArrow"))
        return;
    const QRect a = subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget);
    drawLightenedPixmap(painter, arrowPicture((spin->state & State_Enabled) ? "normal" : "disabled"), arrowLightening(),
                        (a.left() + a.right()) / 2 - leftShift, (a.top() + a.bottom()) / 2 + scaled(1));
}

// Draws the filled frame and the arrow; the current text and icon belong to CE_ComboBoxLabel. Both
// rectangles come from subControlRect, so a change of the combo box's geometry there moves the
// frame and the arrow here as well.
void ModernStyle::drawModernComboBox(const QStyleOptionComboBox* combo, QPainter* painter,
                                     const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    const bool enabled = combo->state & State_Enabled;
    const bool hot = enabled && (combo->state & (State_MouseOver | State_On | State_Sunken));
    // Includes the enabled state, so a disabled editable box gets the Window background like a
    // disabled plain one.
    const bool editable = enabled && combo->editable;
    // The editable test comes before the hot one: an editable box keeps its field colour under the
    // mouse, and a plain one lights up.
    if (editable)
        painter->setBrush(skinColour(SpinBoxBackgroundColor));
    else if (hot)
        painter->setBrush(skinColour(ActiveTabHeaderColor));
    else
        painter->setBrush(combo->palette.brush(QPalette::Window));
    const bool focus = combo->state & State_HasFocus;
    const int w = focus ? 2 : qRound(scaled(1));
    painter->setPen(QPen(skinColour(focus ? OnKeyBoardFocusColor : ComboBoxFrameColor), w));
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRect f = subControlRect(CC_ComboBox, combo, SC_ComboBoxFrame, widget);
    painter->drawRoundedRect(QRectF(f.left() + w / 2.0, f.top() + w / 2.0, f.width() - w, f.height() - w), scaled(4),
                             scaled(4));
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QRect a = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
    // Follows the choice of background above: "checked" is used exactly when the box was filled
    // with ActiveTabHeaderColor.
    const char* kind = !enabled ? "disabled" : (hot && !editable) ? "checked" : "normal";
    drawLightenedPixmap(painter, arrowPicture(kind), arrowLightening(), a.left() + a.width() * 0.5 - scaled(3),
                        a.top() + a.height() * 0.5 + scaled(1));
}

// Paints the track and its border lines, then passes the slider on to CE_ScrollBarSlider with an
// adjusted copy of the option. Properties on the widget switch single border lines off, and
// drawPillSlider reads some of the same ones to widen the pill into the freed pixels, so the two
// methods have to agree on them.
void ModernStyle::drawModernScrollBar(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget,
                                      bool shadowSkin) const
{
    {
        // The surrounding block ends this guard's life before the slider is drawn through
        // drawControl.
        const PainterStateGuard guard(painter, false);
        const QRect& r = bar->rect;
        const QPalette& pal = bar->palette;
        const QBrush& background = pal.brush(shadowSkin ? QPalette::Base : QPalette::Window);
        painter->fillRect(r, background);
        painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
        painter->setBrush(background);
        // The end lines are the two short sides: left and right on a horizontal bar, top and
        // bottom on a vertical one. They are off unless the widget asks for them.
        const bool ends = flagOf(widget, "drawScrollEndLines");
        const QLine top(r.topLeft(), r.topRight()), bottom(r.bottomLeft(), r.bottomRight());
        const QLine left(r.topLeft(), r.bottomLeft()), right(r.topRight(), r.bottomRight());
        if (bar->orientation == Qt::Horizontal) {
            painter->drawLine(top);
            if (!flagOf(widget, "noDownBorder"))
                painter->drawLine(bottom);
            if (ends) {
                painter->drawLine(left);
                painter->drawLine(right);
            }
        } else {
            if (!flagOf(widget, "noScrollLeftBorder"))
                painter->drawLine(left);
            if (!flagOf(widget, "noScrollRightBorder"))
                painter->drawLine(right);
            if (ends) {
                painter->drawLine(top);
                painter->drawLine(bottom);
            }
            if (shadowSkin && flagOf(widget, "OnlyEndBorder"))
                painter->drawLine(bottom);
        }
        if (shadowSkin && flagOf(widget, "LineDockScrollBar"))
            painter->drawLine(QLineF(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1));
    }
    QStyleOptionSlider copy = *bar;
    // A bar with nothing to scroll has equal limits, and its slider is drawn as disabled. The
    // change goes into the copy, since the caller's option is const.
    if (copy.maximum == copy.minimum)
        copy.state &= ~State_Enabled;
    if (!(bar->subControls & SC_ScrollBarSlider))
        return;
    // While subControlRect runs, copy.rect is still the whole bar, which the geometry is computed
    // from. The result then replaces it, because drawPillSlider takes the option's rectangle as
    // the slider's own area.
    copy.rect = subControlRect(CC_ScrollBar, &copy, SC_ScrollBarSlider, widget);
    if (!copy.rect.isValid())
        return;
    // The state describes the whole bar, so without this the pill would light up while the mouse
    // is over the track or another part.
    if (!(bar->activeSubControls & SC_ScrollBarSlider))
        copy.state &= ~(State_MouseOver | State_Sunken);
    drawControl(CE_ScrollBarSlider, &copy, painter, widget);
}

// Draws the bar in two parts, before and after the handle, and the round handle last so that it
// covers the place where they meet.
void ModernStyle::drawModernSlider(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget,
                                   bool shadowSkin) const
{
    const PainterStateGuard guard(painter, true);
    const QRect g = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRect h = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    QBrush left = skinColour(SliderLeftColor);
    QBrush right = shadowSkin ? skinColour(SliderRightColor) : skinColour(WindowBase).darker(120);
    if (const auto* grooved = optionOf<GrooveSliderOption>(slider, GrooveSliderOption::Version)) {
        const QBrush& own = grooved->grooveBrush;
        // A solid brush of exactly Qt::transparent means that the option brings no colour of its
        // own. Another brush, a gradient for example, replaces the colours of both parts, so the
        // bar no longer shows where the value lies.
        if (own.style() != Qt::SolidPattern || own.color() != QColor(Qt::transparent))
            left = right = own;
    }
    const int b = static_cast<int>(scaled(pixelMetric(PM_SliderGrooveBar)));
    // Centres the bar across the slider's thickness: with a thickness of 20 and a bar of 4, o is 8
    // and the bar takes the 4 rows from g.top() + 8 to g.top() + 11.
    const int o = (pixelMetric(PM_SliderThickness, slider, widget) - b) / 2;
    // The handle's centre splits the bar; the shadow skins' two parts meet on that line.
    const int round = shadowSkin ? 1 : 0;
    QRect first, second;
    if (slider->orientation == Qt::Horizontal) {
        // QRect's corners are inclusive. With the handle at 40 and 16 wide, split is 48 in both
        // looks; the plain first part ends at 47, next to the second, while the shadow skins' ends
        // at 48 and shares that column. The vertical branch does the same with rows.
        const int split = h.left() + (h.width() + round) / 2;
        const int top = g.top() + o, bottom = top + b - 1;
        first = QRect(QPoint(g.left(), top), QPoint(split - 1 + round, bottom));
        second = QRect(QPoint(split, top), QPoint(g.right(), bottom));
    } else {
        const int split = h.top() + (h.height() + round) / 2;
        const int l = g.left() + o, r = l + b - 1;
        first = QRect(QPoint(l, g.top()), QPoint(r, split - 1 + round));
        second = QRect(QPoint(l, split), QPoint(r, g.bottom()));
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (shadowSkin) {
        // Rounded, outlined parts; the fill covers the inner half of the outline, leaving a fine rim.
        const double rho = qRound(scale * 3);
        painter->setPen(slider->palette.color(QPalette::Active, QPalette::Midlight));
        painter->setBrush(Qt::NoBrush);
        for (const auto& [part, fill] : {std::pair{first, left}, std::pair{second, right}}) {
            QPainterPath path;
            path.addRoundedRect(part, rho, rho);
            painter->drawRoundedRect(part, rho, rho);
            painter->fillPath(path, fill);
        }
    } else {
        painter->fillRect(first, left);
        painter->fillRect(second, right);
    }
    const bool enabled = slider->state & State_Enabled;
    painter->setBrush(skinColour(enabled ? SliderHandleColor : SliderDisableHandleColor));
    painter->setPen(skinColour(enabled ? SliderHandleFrameColor : SliderDisableHandleFrameColor));
    // The half-pixel inset keeps the one-pixel outline within the handle: 16 pixels wide, the
    // ellipse runs from 0.5 to 15.5 and its stroke from 0 to 16.
    painter->drawEllipse(QRectF(h.left() + 0.5, h.top() + 0.5, h.width() - 1, h.height() - 1));
}

// Chooses between three looks. A tab bar's scroll button is tested first, so its vemraShape has no
// effect and it gets no focus frame. The three named shapes take the skin's own drawing with the
// rounded, translucent focus frame; the remaining buttons take the plain drawing with a square,
// opaque one.
void ModernStyle::drawModernToolButton(const QStyleOptionToolButton* button, QPainter* painter,
                                       const QWidget* widget) const
{
    if (isTabBarScrollButton(widget)) {
        drawTabScrollButtonBox(button, painter, skinColour(ButtonNormalColor));
        return;
    }
    const QString shape = shapeOf(widget);
    if (shape == QLatin1String("None") || shape == QLatin1String("ToolType") || shape == QLatin1String("ToolButton")) {
        drawSkinToolButton(button, shape, painter, widget);
        drawModernFocusFrame(button, painter);
        return;
    }
    drawPlainToolButton(button, painter, widget);
    if (button->state & State_HasFocus) {
        const PainterStateGuard guard(painter, false);
        QPen pen(skinColour(OnKeyBoardFocusColor), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        const QRect& r = button->rect;
        painter->drawRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2));
    }
}

// Paints from back to front: panel or background, icon, glow, text, menu indicator. The widget
// must not be null.
void ModernStyle::drawSkinToolButton(const QStyleOptionToolButton* button, const QString& shape, QPainter* painter,
                                     const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    const QRect& r = button->rect;
    const bool enabled = button->state & State_Enabled;
    const bool hovered = button->state & State_MouseOver;
    // A null icon reports an invalid size. A button of shape "None" with neither icon nor text
    // would otherwise show nothing, so it gets the panel after all.
    const bool noPicture = !button->icon.actualSize(QSize(512, 512)).isValid() && button->text.isEmpty();
    if (shape != QLatin1String("None") || noPicture)
        drawPrimitive(PE_PanelButtonTool, button, painter, widget);
    else if (widget->autoFillBackground())
        painter->fillRect(r, widget->palette().brush(QPalette::Window));

    const bool textOnly = button->toolButtonStyle == Qt::ToolButtonTextOnly;
    if (!textOnly && !button->icon.isNull()) {
        if (flagOf(widget, "LearnPanelScrollButtons")) {
            painter->fillRect(r, QColor(155, 155, 155));
            painter->setPen(QColor(130, 130, 130));
            painter->setBrush(Qt::NoBrush);
            // drawRect with a one-pixel pen reaches one pixel past a QRect on the right and at the
            // bottom, hence the smaller rectangle: for a button 20 wide it is 19 wide and the
            // outline fills the 20.
            painter->drawRect(QRect(r.topLeft(), QPoint(r.right() - 1, r.bottom() - 1)));
        } else if (flagOf(widget, "LayoutScrollButtons")) {
            const PainterStateGuard inner(painter, true);
            painter->setBrush(button->palette.brush(QPalette::Window));
            painter->setPen(skinColour(ComboBoxFrameColor));
            painter->setRenderHint(QPainter::Antialiasing, true);
            const int w = qRound(scaled(1));
            const QRectF f(r.left() + w / 2.0, r.top() + w / 2.0, r.width() - 1 - w, r.height() - 1 - w);
            // Half the button is squared off, so that a pair of buttons can be rounded on the
            // outside. At a width of 41 with w = 1, k is 20: with the "left" property the plain
            // rectangle spans 20.5 to 39.5, the right half of f, and without it 0.5 to 19.5, the
            // left half.
            const int k = (r.width() - 1) / 2;
            QPainterPath path;
            // The rounded and the plain rectangle overlap. Winding fill counts the overlap as
            // inside, where the default odd-even rule would leave a hole, and simplified() then
            // drops the inner edges from the outline.
            path.setFillRule(Qt::WindingFill);
            path.addRoundedRect(f, qRound(scaled(4)), qRound(scaled(4)));
            path.addRect(flagOf(widget, "left") ? QRectF(r.left() + k + w / 2.0, f.top(), r.width() - 1 - k - w, f.height())
                                                : QRectF(f.left(), f.top(), k - w, f.height()));
            painter->drawPath(path.simplified());
        }
        // Being pressed counts only while the mouse is over the button; pressed without hover is
        // painted as Normal.
        QIcon::Mode mode = QIcon::Normal;
        if (!enabled)
            mode = QIcon::Disabled;
        else if (hovered)
            mode = (button->state & State_Sunken) ? QIcon::Selected : QIcon::Active;
        button->icon.paint(painter, r, Qt::AlignCenter, mode, (button->state & State_On) ? QIcon::On : QIcon::Off);
    }

    if (button->toolButtonStyle != Qt::ToolButtonIconOnly && !button->text.isEmpty()) {
        QRect textRect = r;
        int alignment = button->toolButtonStyle == Qt::ToolButtonTextUnderIcon ? int(Qt::AlignBottom)
                                                                                : int(Qt::AlignHCenter | Qt::AlignVCenter);
        const int g = qRound(scaled(5));
        // In a text-only button a Preferred vertical policy selects left-aligned, wrapped text
        // with a margin of g; other policies keep it centred on one line.
        const bool preferred = widget->sizePolicy().verticalPolicy() == QSizePolicy::Preferred;
        if (textOnly) {
            textRect.setBottom(textRect.bottom() - (g + 1) / 2);
            if (preferred) {
                textRect.setLeft(textRect.left() + g);
                alignment = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
            }
            if (shape == QLatin1String("None") && enabled && hovered) {
                // The same area as textRect, but relative to the button, as the picture is placed
                // at r.topLeft(). For a button 30 high at y = 20 with g = 5, it ends at 26 and
                // textRect at 46. A change to one margin has to be made in both. The glow is
                // painted before the text so that the letters stay on top.
                const QRect glowText(QPoint(preferred ? g : 0, 0), QPoint(r.width() - 1, r.height() - 1 - (g + 1) / 2));
                painter->drawPixmap(r.topLeft(), cachedGlow(button, r.size(), glowText, alignment, g,
                                                             skinColour(ProductModeHoveredColor), button->font));
            }
        }
        drawItemText(painter, textRect, alignment, button->palette, enabled, button->text, QPalette::ButtonText);
    }
    if (button->features & QStyleOptionToolButton::HasMenu)
        drawToolButtonMenuIndicator(button, shape, painter, widget);
}

// Draws the coloured track, its dark frame and the triangular pointer. Horizontally the track is
// inset by the margin on both sides, which leaves room for half the pointer at either end.
// Vertical positions count from 0, not from the top of the contents.
void ModernStyle::drawModernColorSlider(const ColorSliderOption* slider, QPainter* painter, const QWidget* widget,
                                        bool shadowSkin) const
{
    const PainterStateGuard guard(painter, true);
    // Without a widget the option's rectangle stands in for the widget's contents.
    const QRect c = widget ? widget->contentsRect() : slider->rect;
    const int thickness = pixelMetric(PM_SliderControlThickness, slider, widget);
    const int m = slider->margin;
    const int p = slider->handlePosition;
    if (shadowSkin) {
        // A rounded track, and a pointer filled with the skin's handle colour.
        const double rho = qRound(3 * scale);
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPainterPath track;
        track.addRoundedRect(QRectF(c.left() + m, 1, c.width() - 2 * m, thickness / 2), rho, rho);
        painter->fillPath(track, slider->brush);
        painter->setPen(QColor(Qt::darkGray));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(c.left() + m - 1, 0, c.width() - 2 * m + 1, thickness / 2 + 1), rho, rho);
        painter->setPen(QPen(extendedColor(SliderHandleColor, QColor()), 1.1));
        painter->setBrush(skinColour(SliderHandleColor));
    } else {
        painter->fillRect(QRect(QPoint(c.left() + m, 1), QPoint(c.right() - m, thickness / 2)), slider->brush);
        painter->setPen(QColor(Qt::darkGray));
        painter->setBrush(Qt::NoBrush);
        // Frames the fill without covering it. With contents from 0 to 99, a margin of 5 and a
        // thickness of 20, the fill takes columns 5 to 94 and rows 1 to 10, and the outline runs
        // along columns 4 and 95 and rows 0 and 11.
        painter->drawRect(QRect(QPoint(c.left() + m - 1, 0), QPoint(c.right() - m, thickness / 2)));
        painter->setPen(QPen(extendedColor(RGBSliderHandleColor, QColor()), 1.1));
        painter->setBrush(Qt::white);
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The pointer hangs under the track with its tip at the handle's position plus the margin;
    // the shadow skins' hangs one pixel lower.
    const int t = (shadowSkin ? 1 : 0) - static_cast<int>(scale);
    // The tip comes first, then the two base corners. With m = 5, p = 30, a scale of 1 and no
    // shadow skin, t is -1: the tip is at (35, 8) and the base runs from (30, 16) to (40, 16), so
    // the pointer aims upwards.
    const QPolygonF triangle(QVector<QPointF>{{double(p + m), double(t + 2 * m - 1)},
                                              {double(p), double(t + 3 * m + 2)},
                                              {double(p + 2 * m), double(t + 3 * m + 2)}});
    painter->drawPolygon(triangle, Qt::OddEvenFill);
}

} // namespace Vemra::Style
