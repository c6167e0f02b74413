// The shadow skins' line edits, push-button bodies, tool-button panels, radio buttons with a focus ring and the
// status bar; spin boxes with an inner shadow whose strength is the skin's, combo boxes with the top-bar arrows,
// scroll bars on Base, two-part sliders with outlined rounded ends and the colour slider with its pointer. The
// other elements are the Modern skins'.

#include "common/DrawnAsEnabled.h"
#include "common/StyleOptionChecks.h"
#include "style/ComplexControlOptions.h"
#include "style/ExtendedColorRole.h"
#include "style/shadow/ShadowStyle.h"
#include "style/StyleHelpers.h"
#include "style/modern/ModernPanels.h"

#include <QApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>

namespace Vemra::Style {

namespace {

// Reads the name from the style installed on the application, not from the style object that is
// drawing, so these free helpers need no style passed in.
QString applicationSkin() { return QApplication::style()->objectName(); }

// Joins the installed skin's name, the folder and the arrow state into a resource path: "topbar"
// and "normal" under ModernDarkShadow give :/Styles/ModernDarkShadow/topbar/arrow_down-normal.svg.
QString skinPicture(const char* folder, const char* kind)
{
    return QStringLiteral(":/Styles/") + applicationSkin() + QLatin1Char('/') + QLatin1String(folder) +
           QStringLiteral("/arrow_down-") + QLatin1String(kind) + QStringLiteral(".svg");
}

// How dark a resting spin box's inner shadow is: strongest in the dark skin.
double spinShadowAlpha()
{
    const QString name = applicationSkin();
    if (name == QLatin1String("ModernLightShadow"))
        return 0.05;
    if (name == QLatin1String("ModernMidShadow"))
        return 0.1;
    // Reached by every name but the two tested above, so a misspelt or unknown skin name also gets
    // the dark skin's strength.
    return 0.2;
}

QColor black(double alpha)
{
    QColor colour(Qt::black);
    colour.setAlphaF(alpha);
    return colour;
}

// A stroke is centred on its path, so the path is moved in by half the pen width to keep the
// stroke inside r. A 100 x 22 rectangle at 0,0 with a 2 wide pen gives a path at 1,1 of 98 x 20,
// and the stroke's outer edge lies on the rectangle's own edge.
QRectF halfPenRect(const QRect& r, double w)
{
    return {r.left() + w / 2, r.top() + w / 2, r.width() - w, r.height() - w};
}

} // namespace

void ModernDarkShadow::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (!option || !painter)
        return;
    // Must be a named local: it then lives until the method returns and spans each branch and the
    // base call, where a temporary would be gone before anything was drawn.
    const DrawnAsEnabled asEnabled(option, widget);
    if (element == PE_FrameLineEdit) {
        // A line edit asked to go without a frame draws neither frame nor fill.
        const auto* frame = optionOf<QStyleOptionFrame>(option, 3);
        // Without a widget the frame is drawn. NoFrame alone suppresses it; NoFrame together with
        // qlineEditModernStyle draws it after all.
        if (frame && !(widget && widget->property("NoFrame").toBool() &&
                       !widget->property("qlineEditModernStyle").toBool()))
            drawLineEditFrame(frame, painter, widget, skinColour(ButtonNormalColor));
        // Returns even if nothing was drawn, so that a suppressed frame or an option of the wrong
        // kind does not fall through to the Modern drawing.
        return;
    }
    if (element == PE_PanelButtonCommand) {
        // The cast is only a check of the option's kind; the panel gets the option as it came.
        if (optionOf<QStyleOptionButton>(option))
            drawCommandPanel(option, painter, widget, ButtonHoveredFrame, ButtonClickedFrame);
        return;
    }
    if (element == PE_PanelButtonTool) {
        drawModernToolPanel(option, painter, widget, true);
        return;
    }
    if (element == PE_IndicatorRadioButton) {
        drawShadowRadioIndicator(option, painter);
        return;
    }
    if (element == PE_PanelStatusBar) {
        // The bar's first row stays the window's, under the line.
        const PainterStateGuard guard(painter, false);
        const QRect& r = option->rect;
        // The fill comes before the line, which lies on the fill's first row and would otherwise
        // be covered. For a bar of rows 0 to 19 the fill takes rows 1 to 19 and the line row 1.
        painter->fillRect(QRect(QPoint(r.left(), r.top() + 1), r.bottomRight()),
                          QGuiApplication::palette().brush(QPalette::Window));
        // The Active group is named outright, so the line keeps its colour when the window is
        // inactive or disabled.
        painter->setPen(option->palette.color(QPalette::Active, QPalette::Midlight));
        painter->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
        return;
    }
    ModernStyle::drawPrimitive(element, option, painter, widget);
}

void ModernDarkShadow::drawShadowRadioIndicator(const QStyleOption* option, QPainter* painter) const
{
    const PainterStateGuard guard(painter, true);
    const QRect& r = option->rect;
    QPixmap picture;
    // A picture that can't be loaded is skipped without ending the method, so a focused button
    // still gets its ring.
    if (loadSkinPixmap(checkPictureName(true, option->state), &picture))
        painter->drawPixmap(r.topLeft(), picture);
    if (!(option->state & State_HasFocus))
        return;
    // A blue ring on a window-coloured halo, so it stands off the picture.
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Without this a brush left on the painter would fill the ellipses and hide the picture.
    painter->setBrush(Qt::NoBrush);
    // For a 15 pixel wide indicator at 0 the ring's path runs from 1 to 13, and the 3 wide halo
    // covers -0.5 to 14.5.
    const QRectF ring(r.left() + 1, r.top() + 1, r.width() - 3, r.height() - 3);
    painter->setPen(QPen(option->palette.color(QPalette::Window), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawEllipse(ring);
    // Drawn second and on the same path: the 1.75 wide ring leaves 0.625 of the 3 wide halo
    // showing on each side. In the other order the halo would cover it.
    painter->setPen(QPen(skinColour(OnKeyBoardFocusColor), 1.75, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawEllipse(ring);
}

void ModernDarkShadow::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const
{
    if (!option || !painter)
        return;
    const DrawnAsEnabled asEnabled(option, widget);
    if (control == CC_SpinBox) {
        if (const auto* spin = optionOf<QStyleOptionSpinBox>(option))
            drawShadowSpinBox(spin, painter, widget);
        // As in the branches below, an option of the wrong kind draws nothing and is not handed on
        // to the Modern skin.
        return;
    }
    if (control == CC_ComboBox) {
        if (const auto* combo = optionOf<QStyleOptionComboBox>(option))
            drawShadowComboBox(combo, painter, widget);
        return;
    }
    if (control == CC_ScrollBar) {
        if (const auto* bar = optionOf<QStyleOptionSlider>(option))
            drawModernScrollBar(bar, painter, widget, true);
        return;
    }
    if (control == CC_Slider) {
        if (const auto* slider = optionOf<QStyleOptionSlider>(option))
            drawModernSlider(slider, painter, widget, true);
        return;
    }
    if (control == CC_ColorSlider) {
        // qstyleoption_cast gives null unless the option's type fits and its version is at least
        // the one ColorSliderOption declares, so fields beyond the base option are not read from a
        // smaller object.
        if (const auto* slider = qstyleoption_cast<const ColorSliderOption*>(option))
            drawModernColorSlider(slider, painter, widget, true);
        return;
    }
    ModernStyle::drawComplexControl(control, option, painter, widget);
}

void ModernDarkShadow::drawShadowSpinBox(const QStyleOptionSpinBox* spin, QPainter* painter,
                                         const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    // Hovered, on or pressed counts only while the box is enabled. An active box gets a shadow
    // strength of 0, which also skips the inner field below, so the hover fill stays visible
    // across the whole box.
    const bool active = (spin->state & State_Enabled) && (spin->state & (State_MouseOver | State_On | State_Sunken));
    const QColor normal = skinColour(ComboboxNormalColor);
    const double alpha = active ? 0.0 : spinShadowAlpha();
    const bool focus = spin->state & State_HasFocus;
    const bool boxBorder = widget && widget->property("boxBorder").toBool();
    // The focus frame and the boxBorder frame have fixed widths; only the plain frame scales. It
    // is rounded to whole pixels, so a scaled width of 1.5 becomes 2.
    const double w = focus ? 2.0 : boxBorder ? 1.0 : qRound(scaled(1));
    QPen pen(skinColour(focus || active ? OnKeyBoardFocusColor : ComboBoxFrameColor), w, Qt::SolidLine, Qt::SquareCap,
             Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(active ? skinColour(ComboboxHoveredColor, normal) : normal);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF frame = halfPenRect(spin->rect, w);
    const double radius = scaled(4);
    // A box with boxBorder gets square corners and no shadow, even at rest.
    if (boxBorder) {
        painter->drawRect(frame);
    } else {
        painter->drawRoundedRect(frame, radius, radius);
        // The width test guards the divisions by the frame's width below.
        if (alpha > 0 && frame.width() > 0) {
            // The shadow falls from the top-right corner; a strip along the top and right shows it.
            QRadialGradient gradient(frame.right() + 1, frame.top() + 1, frame.width());
            // The share of the radius that keeps full strength: half the shorter side over the
            // width, so it is at most 0.5 and the stops stay in order between 0 and 1. A 79 x 21
            // frame gives 10.5 / 79 = 0.133, then stops at about 0.306 and 0.827; with a strength
            // of 0.2 these hold 0.18 and 0.02.
            const double t = std::max(0.0, std::min(frame.width(), frame.height())) * 0.5 / frame.width();
            gradient.setColorAt(0, black(alpha));
            gradient.setColorAt(t, black(alpha));
            gradient.setColorAt(t + 0.2 * (1 - t), black(0.9 * alpha));
            gradient.setColorAt(t + 0.8 * (1 - t), black(0.1 * alpha));
            gradient.setColorAt(1, black(0));
            painter->setPen(Qt::NoPen);
            painter->setBrush(gradient);
            painter->drawRoundedRect(frame, radius, radius);
            painter->setBrush(skinColour(SpinBoxBackgroundColor));
            // The field covers the shadow except for 2 pixels at the top and right. With an 80 x
            // 22 box and a 1 wide pen it runs from 1 to 77 across and 3 to 21 down, while the
            // border's inner edges are at 1 and 79, and 1 and 21.
            const QRectF field(frame.left() + w / 2, frame.top() + w / 2 + 2, frame.width() - w - 2,
                               frame.height() - w - 2);
            painter->drawRoundedRect(field, radius, radius);
        }
    }
    // Last, because the fill and the field would paint over the arrow.
    drawSpinBoxDownArrow(spin, painter, widget, scaled(6));
}

void ModernDarkShadow::drawShadowComboBox(const QStyleOptionComboBox* combo, QPainter* painter,
                                          const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    const bool enabled = combo->state & State_Enabled;
    // A disabled combo box counts as not editable.
    const bool editable = enabled && combo->editable;
    const bool active = enabled && (combo->state & (State_MouseOver | State_On | State_Sunken));
    const QColor normal = skinColour(ComboboxNormalColor);
    painter->setBrush(active                            ? skinColour(ComboboxHoveredColor, normal)
                      : (combo->state & State_Sunken) ? skinColour(ComboboxClickedColor, normal)
                                                      : normal);
    const double w = (combo->state & State_HasFocus) ? 2 : qRound(scaled(1));
    // Focus widens this frame but does not recolour it; only the active state does. In the spin
    // box either one brings the focus colour.
    painter->setPen(QPen(skinColour(active ? OnKeyBoardFocusColor : ComboBoxFrameColor), w, Qt::SolidLine,
                         Qt::SquareCap, Qt::BevelJoin));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawRoundedRect(halfPenRect(subControlRect(CC_ComboBox, combo, SC_ComboBoxFrame, widget), w), scaled(4),
                             scaled(4));
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QRect a = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
    // Disabled wins over everything else. An editable box keeps the normal arrow while hovered or
    // pressed; only a box that can't be typed in switches to the checked one.
    const char* kind = !enabled ? "disabled" : (active && !editable) ? "checked" : "normal";
    const int lightening = applicationSkin() == QLatin1String("ModernDarkShadow") ? 150 : 100;
    // The picture's position is measured from the centre of the arrow area: scaled(4) to the left
    // of it and scaled(1) below it.
    drawLightenedPixmap(painter, skinPicture("topbar", kind), lightening, a.left() + a.width() * 0.5 - scaled(4),
                        a.top() + a.height() * 0.5 + scaled(1));
}

} // namespace Vemra::Style
