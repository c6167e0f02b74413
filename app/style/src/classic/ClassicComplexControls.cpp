// The classic skin's complex controls: spin boxes, combo boxes, scroll bars, sliders with
// their tick wedges, group boxes, and the program's news button and colour slider, painted
// with plain shapes in palette and extended colours. Tool buttons are in ClassicToolButtons.cpp.

#include "common/DrawnAsEnabled.h"
#include "common/StyleOptionChecks.h"
#include "style/ComplexControlOptions.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleHelpers.h"
#include "style/classic/VemraStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>

#include <algorithm>

namespace Vemra::Style {

namespace {

// The fill of a flat button part in the shadow colour by its state.
QColor shadowPartFill(const QColor& shadow, bool usable, bool pressed, bool hovered)
{
    // Checked in this order, an unusable part stays dark even under the mouse, and a press
    // outweighs hovering.
    if (!usable)
        return shadow.darker(120);
    if (pressed)
        return shadow.lighter(130);
    return hovered ? shadow.lighter(110) : shadow;
}

// The arrow of a flat button part: BrightText, of the Disabled group when not usable.
QColor shadowPartArrow(const QPalette& palette, bool usable, bool pressed, bool hovered)
{
    const QColor arrow = palette.color(usable ? QPalette::Active : QPalette::Disabled, QPalette::BrightText);
    // A press alone does not lighten the arrow; the mouse has to be over it as well.
    if (!usable || !hovered)
        return arrow;
    return arrow.lighter(pressed ? 130 : 110);
}

// count horizontal lines centred on x, the first a single point at y, each next one pixel
// further by step (+1 down, -1 up) and one pixel wider on both sides.
void drawWedgeArrow(QPainter* painter, int x, int y, int count, int step)
{
    // With x 10, y 5, count 3 and step 1 the lines cover 10, then 9 to 11, then 8 to 12 on rows 5,
    // 6 and 7: an arrow pointing up. A count of 0 draws nothing.
    for (int i = 0; i < count; ++i)
        painter->drawLine(x - i, y + i * step, x + i, y + i * step);
}

bool isPressed(QStyle::State state)
{
    return state & (QStyle::State_Sunken | QStyle::State_On);
}

} // namespace

void VemraStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const
{
    if (!option || !painter)
        return;
    const DrawnAsEnabled asEnabled(option, widget);
    switch (control) {
    case CC_SpinBox:
        if (const auto* spin = optionOf<QStyleOptionSpinBox>(option))
            drawSpinBox(spin, painter, widget);
        return;
    case CC_ComboBox:
        if (const auto* combo = optionOf<QStyleOptionComboBox>(option))
            drawComboBox(combo, painter, widget);
        return;
    case CC_ScrollBar:
        if (const auto* bar = optionOf<QStyleOptionSlider>(option))
            drawScrollBar(bar, painter, widget);
        return;
    case CC_Slider:
        if (const auto* slider = optionOf<QStyleOptionSlider>(option))
            drawSlider(slider, painter, widget);
        return;
    case CC_ToolButton:
        if (const auto* button = optionOf<QStyleOptionToolButton>(option))
            drawToolButton(button, painter, widget);
        return;
    case CC_GroupBox:
        if (const auto* box = optionOf<QStyleOptionGroupBox>(option))
            drawGroupBox(box, painter, widget);
        return;
    default:
        // The program's own control codes are compared here rather than in case labels. What
        // matches none goes to QCommonStyle; a known control for which optionOf gives null is left
        // unpainted.
        if (control == CC_NewsButton) {
            if (const auto* news = optionOf<NewsButtonOption>(option))
                drawNewsButton(news, painter);
            return;
        }
        if (control == CC_ColorSlider) {
            if (const auto* colour = optionOf<ColorSliderOption>(option))
                drawColorSlider(colour, painter, widget);
            return;
        }
        QCommonStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
}

void VemraStyle::drawSpinBox(const QStyleOptionSpinBox* spin, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, false);
    const QColor shadow = spin->palette.color(QPalette::Shadow);
    const QColor frame = spin->palette.color(QPalette::Active, QPalette::Midlight);
    painter->setPen(frame);
    painter->setBrush(spin->palette.color(QPalette::Base));
    painter->drawRect(spin->rect.adjusted(0, 0, -1, -1));

    const bool enabled = spin->state & State_Enabled;
    const int s = static_cast<int>(scale);
    const int lines = static_cast<int>(3 * scale);
    for (const bool up : {true, false}) {
        const SubControl part = up ? SC_SpinBoxUp : SC_SpinBoxDown;
        if (!(spin->subControls & part))
            continue;
        const QRect r = subControlRect(CC_SpinBox, spin, part, widget);
        // A button is unusable when the box is disabled or when a step that way is not enabled, as
        // at the end of the range.
        const bool usable =
            enabled && (spin->stepEnabled & (up ? QAbstractSpinBox::StepUpEnabled : QAbstractSpinBox::StepDownEnabled));
        // The state covers the whole spin box, so hover and press count only for the button named
        // in activeSubControls; without this test both would light up together.
        const bool active = spin->activeSubControls & part;
        const bool hovered = (spin->state & State_MouseOver) && active;
        const bool pressed = active && isPressed(spin->state);

        const PainterStateGuard buttonGuard(painter, false);
        // IntersectClip narrows the clip already set instead of replacing it.
        painter->setClipRect(r, Qt::IntersectClip);
        painter->setPen(frame);
        painter->setBrush(shadowPartFill(shadow, usable, pressed, hovered));
        // The edge shared with the other button lies outside the clip.
        painter->drawRect(up ? r.adjusted(0, 0, -1, 0) : r.adjusted(0, -1, -1, -1));
        painter->setPen(shadowPartArrow(spin->palette, usable, pressed, hovered));
        const int cx = (r.left() + r.right()) / 2;
        const int cy = (r.top() + r.bottom()) / 2;
        // At scale 1 the up arrow covers rows cy + 1 to cy + 3 and the down arrow cy - 2 to cy, so
        // both lean towards the edge between the buttons.
        if (up)
            drawWedgeArrow(painter, cx, cy + s, lines, 1);
        else
            drawWedgeArrow(painter, cx, cy - static_cast<int>(scale / 2), lines, -1);
    }
}

void VemraStyle::drawComboBox(const QStyleOptionComboBox* combo, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, false);
    const QColor frame = combo->palette.color(QPalette::Active, QPalette::Midlight);
    painter->setPen(frame);
    painter->setBrush(combo->palette.color(QPalette::Base));
    painter->drawRect(combo->rect.adjusted(0, 0, -1, -1));

    const QRect r = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
    const bool enabled = combo->state & State_Enabled;
    // Unlike in the spin box, hover and press are taken from the whole control, so the arrow part
    // reacts wherever the mouse is over the box.
    const bool pressed = isPressed(combo->state);
    const bool hovered = combo->state & State_MouseOver;
    painter->setBrush(shadowPartFill(combo->palette.color(QPalette::Shadow), enabled, pressed, hovered));
    painter->drawRect(r.adjusted(0, 0, -1, -1));
    painter->setPen(shadowPartArrow(combo->palette, enabled, pressed, hovered));
    // The point is at the bottom: at scale 1 the lines go up from 2 rows below the centre to 1 row
    // above it, with widths 1, 3, 5 and 7.
    drawWedgeArrow(painter, (r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2 + static_cast<int>(2 * scale),
                   static_cast<int>(4 * scale), -1);
}

void VemraStyle::drawScrollBar(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const
{
    QStyleOptionSlider part = *bar;
    // Nothing can be scrolled in an empty range, so the whole bar is drawn disabled. This comes
    // before the state is saved and the layout copied, so both carry it.
    if (part.minimum == part.maximum)
        part.state &= ~State_Enabled;
    const State saved = part.state;
    // The parts are laid out for the state they are drawn in.
    const QStyleOptionSlider layout = part;
    static constexpr std::pair<SubControl, ControlElement> parts[] = {
        {SC_ScrollBarSubLine, CE_ScrollBarSubLine}, {SC_ScrollBarAddLine, CE_ScrollBarAddLine},
        {SC_ScrollBarSubPage, CE_ScrollBarSubPage}, {SC_ScrollBarAddPage, CE_ScrollBarAddPage},
        {SC_ScrollBarFirst, CE_ScrollBarFirst},     {SC_ScrollBarLast, CE_ScrollBarLast},
        {SC_ScrollBarSlider, CE_ScrollBarSlider}};
    for (const auto& [subControl, element] : parts) {
        if (!(bar->subControls & subControl))
            continue;
        // layout keeps the whole bar's rectangle. Passing part instead would measure each part
        // inside the one drawn before it, since part.rect is overwritten here.
        part.rect = subControlRect(CC_ScrollBar, &layout, subControl, widget);
        if (part.rect.isEmpty())
            continue;
        // Starts each round from the saved state, as the lines below strip the press and hover
        // flags from parts that are not active and the next part may need them.
        part.state = saved;
        if (!(bar->activeSubControls & subControl))
            part.state &= ~(State_Sunken | State_MouseOver);
        drawControl(element, &part, painter, widget);
    }
}

// Draws ticks that grow from the minimum to the maximum, on either or both sides of the groove.
// They start 3 scaled pixels off the groove and at full length reach out to offset.
void VemraStyle::drawSliderTicks(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget) const
{
    const int offset = pixelMetric(PM_SliderTickmarkOffset, slider, widget);
    if (offset <= 0 || !(slider->subControls & SC_SliderTickmarks))
        return;
    const int space = pixelMetric(PM_SliderSpaceAvailable, slider, widget);
    const int minimum = slider->minimum;
    const int maximum = std::max(slider->minimum, slider->maximum);
    // Ranges and steps near the int limits are worked out in 64 bits.
    const auto positionOf = [&](qint64 value) {
        // Capping at maximum comes before the cast, so a 64-bit value past the end cannot overflow
        // int.
        return sliderPositionFromValue(minimum, maximum, static_cast<int>(std::min<qint64>(value, maximum)), space,
                                       false);
    };
    qint64 interval = slider->tickInterval;
    // With no tick interval given, the single step is used unless its ticks would stand under 3
    // pixels apart. For 0 to 100 over 100 pixels, a single step of 1 moves 1 pixel, so the page
    // step is taken.
    if (interval < 1) {
        interval = slider->singleStep;
        if (positionOf(qint64(minimum) + std::max(0, slider->singleStep)) - positionOf(minimum) < 3)
            interval = slider->pageStep;
    }
    // A zero step would keep the loop below from ever advancing.
    interval = std::max<qint64>(interval, 1);

    const bool horizontal = slider->orientation == Qt::Horizontal;
    const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    // The scale begins half a handle in from the groove's end, so a tick lines up with the middle
    // of the handle.
    const int start = (horizontal ? groove.left() : groove.top()) + pixelMetric(PM_SliderLength, slider, widget) / 2;
    const int nearEdge = horizontal ? groove.top() : groove.left();
    const int farEdge = horizontal ? groove.bottom() : groove.right();
    const QColor tick = extendedPaletteColor(*extendedPalette(), NavigatorTicks, QColor(179, 179, 179));
    const QColor background = slider->palette.color(QPalette::Window);
    const double wedge = offset - 3 * scale;
    const qint64 range = qint64(maximum) - minimum;
    // For a vertical slider TicksAbove also means left and TicksBelow right.
    const bool above = slider->tickPosition & QSlider::TicksAbove;
    const bool below = slider->tickPosition & QSlider::TicksBelow;

    const auto line = [&](int along, int from, int to) {
        if (horizontal)
            painter->drawLine(along, from, along, to);
        else
            painter->drawLine(from, along, to, along);
    };
    const auto point = [&](int along, int across) {
        painter->drawPoint(horizontal ? QPoint(along, across) : QPoint(across, along));
    };
    // A tick due at maximum + 1 is pulled back to maximum: 0 to 10 by 11 gives ticks at 0 and 10.
    // With interval 1 the maximum has had its tick already, so the loop stops. For 0 to 10 by 3
    // the last tick is at 9.
    for (qint64 v = minimum; v <= qint64(maximum) + 1; v += interval) {
        if (v == qint64(maximum) + 1 && interval < 2)
            break;
        const qint64 value = std::min<qint64>(v, maximum);
        const int along = start + positionOf(value);
        // An empty range has its single tick at full length.
        const double shortening = range > 0 ? double(maximum - value) * wedge / double(range) : 0.0;
        // The whole pixels shorten the line and the rest tints its end pixel, so the wedge looks
        // smooth. With wedge 5, value 5 in 0 to 10 is shortened by 5 * 5 / 10 = 2.5: two pixels
        // off, and 50 goes to the mix.
        const int whole = static_cast<int>(shortening);
        const QColor edge = mixColors(background, tick, static_cast<int>((shortening - whole) * 100));
        if (above) {
            const int end = nearEdge - offset + whole;
            painter->setPen(tick);
            line(along, static_cast<int>(nearEdge - 3 * scale), end);
            painter->setPen(edge);
            point(along, end);
        }
        if (below) {
            const int end = farEdge + offset - whole;
            painter->setPen(tick);
            line(along, static_cast<int>(farEdge + 3 * scale), end);
            painter->setPen(edge);
            point(along, end);
        }
    }
}

// Ticks, groove and handle are painted in that order, so the handle ends on top.
void VemraStyle::drawSlider(const QStyleOptionSlider* slider, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, false);
    drawSliderTicks(slider, painter, widget);
    const QPalette& palette = slider->palette;
    const QColor midlight = palette.color(QPalette::Active, QPalette::Midlight);

    if (slider->subControls & SC_SliderGroove) {
        QBrush fill = palette.brush(QPalette::Button);
        if (const auto* own = optionOf<GrooveSliderOption>(slider, GrooveSliderOption::Version)) {
            // A solid brush in Qt::transparent counts as no brush given, and the palette's Button
            // brush stays.
            const bool transparent = own->grooveBrush.style() == Qt::SolidPattern &&
                                     own->grooveBrush.color() == QColor(Qt::transparent);
            if (!transparent)
                fill = own->grooveBrush;
        }
        painter->setPen(midlight);
        painter->setBrush(fill);
        painter->drawRect(subControlRect(CC_Slider, slider, SC_SliderGroove, widget).adjusted(0, 0, -1, -1));
    }

    if (!(slider->subControls & SC_SliderHandle))
        return;
    const bool enabled = slider->state & State_Enabled;
    QColor outline = extendedPaletteColor(*extendedPalette(), SliderFrame, palette.color(QPalette::Active, QPalette::Mid));
    if (!enabled)
        outline = mixColors(outline, palette.color(QPalette::Active, QPalette::Window), 75);
    QColor fill = palette.color(QPalette::Button).lighter(enabled ? 120 : 105);
    // Hover and press show only with the mouse on the handle itself; pressing the groove leaves it
    // plain.
    if (enabled && (slider->state & State_MouseOver) && (slider->activeSubControls & SC_SliderHandle))
        fill = fill.lighter(isPressed(slider->state) ? 120 : 110);
    const QRect h = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    // Centres the control thickness in the full one: 24 and 16 give an inset of 4, so a handle 24
    // high from y 0 is outlined from y 4 to y 19.
    const int inset = (pixelMetric(PM_SliderThickness, slider, widget) -
                       pixelMetric(PM_SliderControlThickness, slider, widget)) / 2;
    const QRect drawn(QPoint(h.left(), h.top() + inset), QPoint(h.right() - 1, h.bottom() - inset - 1));
    painter->setPen(outline);
    painter->setBrush(fill);
    painter->drawRect(drawn);

    painter->setPen(midlight);
    const int gap = static_cast<int>(2 * scale);
    const int margin = static_cast<int>(scale / 2);
    // drawRect strokes one column past drawn.right(), so the visible middle is one further than
    // center(). With left 0 and right 9, c.x() is 4, the outline spans 0 to 10 and the middle line
    // stands at 5.
    const QPoint c = drawn.center();
    for (const int step : {-gap, 0, gap}) {
        if (slider->orientation == Qt::Horizontal)
            painter->drawLine(c.x() + 1 + step, drawn.top() + margin + 1, c.x() + 1 + step, drawn.bottom() - margin);
        else
            painter->drawLine(drawn.left() + margin + 1, c.y() + 1 + step, drawn.right() - margin, c.y() + 1 + step);
    }
}

void VemraStyle::drawGroupBox(const QStyleOptionGroupBox* box, QPainter* painter, const QWidget* widget) const
{
    const QRect label = proxy()->subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);
    const QRect checkBox = proxy()->subControlRect(CC_GroupBox, box, SC_GroupBoxCheckBox, widget);
    if (box->subControls & SC_GroupBoxFrame) {
        QStyleOptionFrame frame;
        // Copies only the fields shared by all style options, the rectangle among them, so rect
        // has to be set after it.
        frame.QStyleOption::operator=(*box);
        frame.features = box->features;
        frame.lineWidth = box->lineWidth;
        frame.midLineWidth = box->midLineWidth;
        frame.rect = proxy()->subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget);
        QRect title = label;
        if (box->subControls & SC_GroupBoxCheckBox) {
            const bool leftToRight = box->direction == Qt::LeftToRight;
            title = checkBox.united(label).adjusted(leftToRight ? -4 : 0, 0, leftToRight ? 0 : 4, 0);
        }
        const PainterStateGuard guard(painter, false);
        // Cutting the title out of the clip keeps the frame's line from running through the text.
        painter->setClipRegion(QRegion(box->rect).subtracted(title), Qt::IntersectClip);
        proxy()->drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
    }
    if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
        painter->save();
        // A valid textColor is put in the pen, and the NoRole passed below makes drawItemText use
        // that pen; otherwise WindowText from the palette decides.
        if (box->textColor.isValid())
            painter->setPen(box->textColor);
        int alignment = int(box->textAlignment);
        if (!proxy()->styleHint(SH_UnderlineShortcut, box, widget))
            alignment |= Qt::TextHideMnemonic;
        QFont font = widget ? widget->font() : QApplication::font("QGroupBox");
        font.setWeight(75);
        painter->setFont(font);
        proxy()->drawItemText(painter, label, int(Qt::TextShowMnemonic) | Qt::AlignHCenter | alignment, box->palette,
                              box->state & State_Enabled, box->text,
                              box->textColor.isValid() ? QPalette::NoRole : QPalette::WindowText);
        if (box->state & State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(*box);
            focus.rect = label;
            proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }
    if (box->subControls & SC_GroupBoxCheckBox) {
        QStyleOptionButton check;
        check.QStyleOption::operator=(*box);
        check.rect = checkBox;
        proxy()->drawPrimitive(PE_IndicatorCheckBox, &check, painter, widget);
    }
}

void VemraStyle::drawNewsButton(const NewsButtonOption* news, QPainter* painter) const
{
    if (news->icon.isNull())
        return;
    // One mode is chosen, in this order: disabled, down, hovered. Whether the button is on is
    // passed separately as the icon's state.
    QIcon::Mode mode = QIcon::Normal;
    if (!(news->state & State_Enabled))
        mode = QIcon::Disabled;
    else if (news->down)
        mode = QIcon::Selected;
    else if (news->state & State_MouseOver)
        mode = QIcon::Active;
    news->icon.paint(painter, news->rect, Qt::AlignCenter, mode, news->on ? QIcon::On : QIcon::Off);
}

void VemraStyle::drawColorSlider(const ColorSliderOption* slider, QPainter* painter, const QWidget* widget) const
{
    // Without a widget the option's rectangle stands in for the widget's contents.
    const QRect c = widget ? widget->contentsRect() : slider->rect;
    const int thickness = pixelMetric(PM_SliderControlThickness, slider, widget);
    const int m = slider->margin;
    const int y = (c.bottom() - thickness - c.top() + 1) / 2;
    // The margin at both ends is half the handle's width, so with c.left() 0 a handlePosition of 0
    // puts the diamond's centre, p + m, on the first pixel of the bar.
    const QRect bar(QPoint(c.left() + m, y), QPoint(c.right() - m, y + thickness - 1));

    painter->save();
    painter->fillRect(bar, slider->brush);
    painter->setPen(QColor(Qt::darkGray));
    painter->setBrush(Qt::NoBrush);
    // The outline lies one pixel outside the fill on all four sides, so it does not cover the
    // colours.
    painter->drawRect(QRect(bar.left() - 1, bar.top() - 1, bar.width() + 1, bar.height() + 1));

    const double p = slider->handlePosition;
    const double q = bar.top() - 1 - static_cast<int>(scale);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(extendedPaletteColor(*extendedPalette(), RGBSliderHandleColor, QColor()), 1.1));
    painter->setBrush(Qt::white);
    // With p 20, q 10 and m 5 the corners are 25, 10, then 20, 15, then 25, 20, then 30, 15: a
    // diamond 2 * m wide whose left corner is at p.
    const QPolygonF diamond(QVector<QPointF>{{p + m, q}, {p, q + m}, {p + m, q + 2 * m}, {p + 2 * m, q + m}});
    painter->drawPolygon(diamond);
    painter->restore();
}

} // namespace Vemra::Style
