// The Modern skins' small building blocks: flat rounded frames and buttons, check boxes and
// radio buttons from the skin's pictures with a focus ring, flat tool-bar lines.

#include "common/DrawnAsEnabled.h"
#include "common/StyleOptionChecks.h"
#include "style/ExtendedColorRole.h"
#include "style/modern/ModernStyle.h"
#include "style/StyleHelpers.h"
#include "style/modern/ModernPanels.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFrame>
#include <QStyleOptionTabBarBase>
#include <QStyleOptionTabWidgetFrame>
#include <qdrawutil.h>

namespace Vemra::Style {

namespace {

// A null widget and a property that was never set both count as false.
bool hasFlag(const QWidget* widget, const char* name)
{
    return widget && widget->property(name).toBool();
}

} // namespace

// Looks the role up in this style's own extended palette and hands the fallback on to the lookup.
// The palette pointer is dereferenced here, so extendedPalette() must not return null.
QColor ModernStyle::skinColour(int role, const QColor& fallback) const
{
    return extendedPaletteColor(*extendedPalette(), role, fallback);
}

// Sends each element to its drawing helper or paints it on the spot. A handled case returns even
// when its option fails the type check, so such an element stays unpainted and does not fall back
// to VemraStyle; only elements that match no case get that far.
void ModernStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (!option || !painter)
        return;
    const DrawnAsEnabled asEnabled(option, widget);
    const QPalette& pal = option->palette;
    const QRect& r = option->rect;
    const State state = option->state;

    switch (element) {
    case PE_Frame:
        // A frame with line width 0 asks for no border, so nothing is drawn for it.
        if (const auto* frame = optionOf<QStyleOptionFrame>(option, 3); frame && frame->lineWidth > 0)
            drawModernFrame(frame, painter, widget);
        return;
    case PE_FrameDockWidget: {
        const PainterStateGuard guard(painter, false);
        painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
        // With a one-pixel pen, drawRect puts the right and bottom lines one pixel beyond the
        // QRect it is given. For a rectangle spanning 0 to 99 this passes 1 to 97 and the lines
        // land on 1 and 98, one pixel in on both sides.
        painter->drawRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 2, r.bottom() - 2)));
        return;
    }
    case PE_FrameLineEdit:
        if (const auto* frame = optionOf<QStyleOptionFrame>(option, 3))
            drawLineEditFrame(frame, painter, widget, frame->palette.brush(QPalette::Base));
        return;
    case PE_FrameMenu: {
        const PainterStateGuard guard(painter, false);
        painter->setPen(pal.color(QPalette::Midlight));
        // The right and bottom are shortened by one so that the outline falls on the last pixel:
        // for 0 to 99 the right line is drawn at 99. Passing r itself would put it at 100, outside
        // the menu.
        painter->drawRect(QRect(r.topLeft(), QPoint(r.right() - 1, r.bottom() - 1)));
        return;
    }
    case PE_FrameTabWidget:
        if (const auto* frame = optionOf<QStyleOptionTabWidgetFrame>(option, 2))
            drawModernTabFrame(frame, painter, widget);
        return;
    case PE_FrameTabBarBase:
        if (const auto* base = optionOf<QStyleOptionTabBarBase>(option, 2)) {
            const PainterStateGuard guard(painter, false);
            // The line follows the tab bar's rectangle, not option->rect, and sits on its second
            // lowest pixel row.
            const QRect& t = base->tabBarRect;
            painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
            painter->drawLine(t.left(), t.bottom() - 1, t.right(), t.bottom() - 1);
        }
        return;
    case PE_PanelButtonCommand:
        // The frame roles passed here equal the fill roles that drawCommandPanel picks for hover
        // and press, so in those states the frame blends into the button unless it has the focus.
        drawCommandPanel(option, painter, widget, ButtonHoveredColor, ButtonClickedColor);
        return;
    case PE_PanelButtonTool:
        drawModernToolPanel(option, painter, widget, false);
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton:
        drawCheckIndicator(element == PE_IndicatorRadioButton, option, painter);
        return;
    case PE_IndicatorToolBarHandle: {
        const PainterStateGuard guard(painter, false);
        painter->setPen(extendedColor(ActiveTabHeaderColor, QColor()));
        // The handle is a single line across the tool bar's direction: vertical at the right edge
        // of a horizontal bar, horizontal at the bottom edge of a vertical one.
        if (state & State_Horizontal)
            painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
        else
            painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        return;
    }
    case PE_IndicatorToolBarSeparator:
        drawToolBarSeparatorLines(option, painter, skinColour(MenuAndComboboxSplittersColor));
        return;
    case PE_PanelStatusBar: {
        const PainterStateGuard guard(painter, false);
        // The background comes from the application palette, so a palette set on the status bar
        // itself changes only the line on top.
        painter->fillRect(r, QGuiApplication::palette().brush(QPalette::Window));
        painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
        painter->drawLine(r.topLeft(), r.topRight());
        return;
    }
    default:
        break;
    }
    // This element lies in Qt's custom range and is not an enumerator of PrimitiveElement, so it
    // is compared as an integer after the switch.
    if (static_cast<int>(element) == PE_CustomBase + 2) {
        if (optionOf<QStyleOptionFrame>(option, 3)) {
            const PainterStateGuard guard(painter, true);
            const QColor colour = skinColour(NotificationsNewsItemBackgroundColor);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(colour);
            painter->setBrush(colour);
            painter->drawRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height()), 12, 12);
        }
        return;
    }
    VemraStyle::drawPrimitive(element, option, painter, widget);
}

// Three shapes get rounded corners, and each other shape gets a plain unfilled rectangle that
// ignores the sunken and raised states. RoundedFill is filled with Midlight, RoundedFillBack with
// Window, and RoundedBox stays unfilled.
void ModernStyle::drawModernFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const
{
    const QString shape = shapeOf(widget);
    const int lineWidth = qRound(scaled(frame->lineWidth));
    const QPalette& pal = frame->palette;
    const bool fill = shape == QLatin1String("RoundedFill");
    const bool fillBack = shape == QLatin1String("RoundedFillBack");
    if (!fill && !fillBack && shape != QLatin1String("RoundedBox")) {
        qDrawPlainRect(painter, frame->rect, pal.color(QPalette::Midlight), lineWidth, nullptr);
        return;
    }
    // Sunken is tested first, so it wins if both flags are set. With neither, qDrawStylePanel
    // draws a single-colour outline.
    const int shadow = (frame->state & State_Sunken)   ? QFrame::Sunken
                       : (frame->state & State_Raised) ? QFrame::Raised
                                                       : QFrame::Plain;
    const QBrush brush = pal.brush(fill ? QPalette::Midlight : QPalette::Window);
    // The radius is rounded to a whole number; should it come out as 0, qDrawStylePanel takes its
    // square-cornered path.
    qDrawStylePanel(painter, frame->rect, pal, shadow, lineWidth, (fill || fillBack) ? &brush : nullptr,
                    qRound(scaled(6)));
}

// Paints background and border in one go with the caller's brush. The widget property chooses
// between a rounded box and a square one; in both, keyboard focus changes the colour and widens
// the line from 1 to 2.
void ModernStyle::drawLineEditFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget,
                                    const QBrush& fill) const
{
    const PainterStateGuard guard(painter, true);
    const QRect& r = frame->rect;
    const bool focus = frame->state & State_HasFocus;
    painter->setBrush(fill);
    if (hasFlag(widget, "qlineEditModernStyle")) {
        const QColor colour = skinColour(focus ? OnKeyBoardFocusColor : ComboBoxFrameColor);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(colour, focus ? 2 : 1));
        // Without focus the half-pixel inset keeps a one-pixel line on the outermost pixels. With
        // focus on a field 100 wide, the box runs from 1.5 to 98.5 and its two-pixel stroke from
        // 0.5 to 99.5, so the thicker line still stays inside the field.
        const QRectF box = focus ? QRectF(r.left() + 1.5, r.top() + 1.5, r.width() - 3, r.height() - 3)
                                 : QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1);
        painter->drawRoundedRect(box, 4, 4);
        return;
    }
    const QColor colour =
        focus ? skinColour(OnKeyBoardFocusColor) : frame->palette.color(QPalette::Active, QPalette::Midlight);
    const int w = focus ? 2 : 1;
    QPen pen(colour, w);
    // A pen's default bevel join would cut the corners of a two-pixel line; the miter join keeps
    // them square.
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    // Half the pen width on each side keeps the stroke inside: with w = 2 and a width of 100 the
    // path runs from 1 to 99 and the stroke covers 0 to 100.
    painter->drawRect(QRectF(r.left() + w / 2.0, r.top() + w / 2.0, r.width() - w, r.height() - w));
}

// Fills the area inside the widget's contents margins, then draws its border. The shape is checked
// first: three shapes get only lines parallel to the tab bar. For other shapes the widget's flags
// choose which sides are drawn, and the first flag found decides.
void ModernStyle::drawModernTabFrame(const QStyleOptionTabWidgetFrame* frame, QPainter* painter,
                                     const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    const QMargins margins = widget ? widget->contentsMargins() : QMargins();
    const QRect p = frame->rect.marginsRemoved(margins);
    const QPalette& pal = frame->palette;
    painter->fillRect(p, pal.brush(QPalette::Window));
    painter->setPen(pal.color(QPalette::Midlight));
    painter->setBackground(pal.brush(QPalette::Window));
    painter->setBrush(Qt::NoBrush);

    const QString shape = shapeOf(widget);
    const QLine top(p.topLeft(), p.topRight());
    const QLine bottom(p.bottomLeft(), p.bottomRight());
    const QLine left(p.topLeft(), p.bottomLeft());
    const QLine right(p.topRight(), p.bottomRight());
    if (shape == QLatin1String("BorderNone") || shape == QLatin1String("BorderOver") ||
        shape == QLatin1String("ScrollOver")) {
        // near is the side where the tabs sit and far is the opposite one. Tabs on top are the
        // starting assumption, and the switch changes the pair for the other three positions.
        QLine near = top, far = bottom;
        switch (frame->shape) {
        case QTabBar::RoundedSouth:
        case QTabBar::TriangularSouth:
            near = bottom;
            far = top;
            break;
        case QTabBar::RoundedWest:
        case QTabBar::TriangularWest:
            near = left;
            far = right;
            break;
        case QTabBar::RoundedEast:
        case QTabBar::TriangularEast:
            near = right;
            far = left;
            break;
        default:
            break;
        }
        painter->drawLine(near);
        // BorderOver keeps only the line next to the tabs.
        if (shape != QLatin1String("BorderOver"))
            painter->drawLine(far);
        return;
    }
    if (hasFlag(widget, "rawDialogTabs")) {
        painter->drawLine(top);
        painter->drawLine(bottom);
    } else if (hasFlag(widget, "rawDialogTabsIns")) {
        painter->drawLine(top);
    } else if (hasFlag(widget, "offsetLeftTabBorder")) {
        // Moves the left line one pixel outwards while the right one stays put: for p from 0 to 99
        // the lines are at -1 and 99, against 0 and 99 in the plain case below.
        painter->drawRect(QRect(QPoint(p.left() - 1, p.top()), QPoint(p.right() - 1, p.bottom() - 1)));
    } else {
        painter->drawRect(QRect(p.topLeft(), QPoint(p.right() - 1, p.bottom() - 1)));
    }
}

// Picks a fill and a frame role from the state, then draws one rounded or square box. The first
// match decides, in the order hover, checked, sunken, so a checked button under the mouse shows
// the hover colours. A disabled button keeps the normal colours whatever its other flags say.
void ModernStyle::drawCommandPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget,
                                   int hoveredFrame, int pressedFrame) const
{
    const PainterStateGuard guard(painter, true);
    const State state = option->state;
    const bool enabled = state & State_Enabled;
    int fill = ButtonNormalColor;
    int frameRole = ComboBoxFrameColor;
    if (enabled && (state & State_MouseOver)) {
        fill = ButtonHoveredColor;
        frameRole = hoveredFrame;
    } else if (enabled && (state & State_On)) {
        fill = frameRole = ButtonCheckedColor;
    } else if (enabled && (state & State_Sunken)) {
        fill = ButtonClickedColor;
        frameRole = pressedFrame;
    }
    const bool focus = state & State_HasFocus;
    // Focus replaces only the frame colour, so the fill still shows the hover, checked or pressed
    // state.
    const QColor frameColour = skinColour(focus ? OnKeyBoardFocusColor : frameRole);
    const int w = focus ? 2 : qRound(scaled(1));
    painter->setPen(QPen(frameColour, w));
    painter->setBrush(skinColour(fill));
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRect& r = option->rect;
    const QRectF box(r.left() + w / 2.0, r.top() + w / 2.0, r.width() - w, r.height() - w);
    if (hasFlag(widget, "RectangularPushButton"))
        painter->drawRect(box);
    else
        painter->drawRoundedRect(box, scaled(4), scaled(4));
}

// Works in two ways. The ToolButton and None shapes get a mixed fill with a thin frame and finish
// early. The others get a highlight or a plain background first, and then an outline unless the
// shape or state rules it out. shadowSkin changes the frame colour and position in the first way
// and the idle background in the second.
void ModernStyle::drawModernToolPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget,
                                      bool shadowSkin) const
{
    const PainterStateGuard guard(painter, true);
    QString shape = shapeOf(widget);
    // A button without a shape of its own takes the shape of its parent.
    if (shape.isEmpty() && widget)
        shape = shapeOf(widget->parentWidget());
    const State state = option->state;
    const QRect& r = option->rect;
    const QPalette& pal = option->palette;
    const bool on = state & State_On;
    const bool hot = (state & State_Enabled) && (state & State_MouseOver);
    // Cut down to a whole number, not rounded, so a scaled value of 1.75 still gives 1.
    const int w = static_cast<int>(scaled(1));

    if (shape == QLatin1String("ToolButton") || shape == QLatin1String("None")) {
        const QColor base = skinColour(ButtonNormalColor);
        const QColor highlight = skinColour(ToolButtonHighlight, pal.color(QPalette::Dark));
        // Each state lowers the percentage given to mixColors: an idle button uses 100, a checked
        // one under the mouse 80 - 10 = 70, and the same button held down 70 - 15 = 55.
        int percent = on ? 80 : 100;
        if (state & State_MouseOver)
            percent -= 10;
        if (state & State_Sunken)
            percent -= 15;
        painter->setBrush(mixColors(base, highlight, percent));
        if (shadowSkin) {
            // The shadow skins frame these buttons in the application skin's tool-button border.
            painter->setPen(extendedColor(TooLButtonBorder, QColor()));
            painter->drawRect(QRect(r.topLeft(), QPoint(r.right() - w, r.bottom() - w)));
        } else {
            painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
            // With w = 1 and a rectangle from 0 to 99, the lines fall on 1 and 98, one pixel in.
            // The shadow skins' frame above lies on 0 and 99.
            painter->drawRect(QRect(QPoint(r.left() + w, r.top() + w), QPoint(r.right() - w - 1, r.bottom() - w - 1)));
        }
        return;
    }
    const bool rectangular = hasFlag(widget, "RectangularPushButton");
    // A checked button is highlighted even when disabled, whereas hover counts only for an enabled
    // one.
    if (hot || on) {
        const QColor highlight = skinColour(ToolButtonHighlight);
        const QColor border = skinColour(TooLButtonBorder, pal.color(QPalette::Dark));
        // A checked button first gets its whole area in the border colour. The highlight painted
        // over the inside afterwards leaves a rim of that border, so the two steps must stay in
        // this order.
        if (on) {
            painter->setPen(border);
            painter->setBrush(highlight);
            painter->setRenderHint(QPainter::Antialiasing, true);
            const QRect inner(QPoint(r.left() + w, r.top() + w), QPoint(r.right() - w, r.bottom() - w));
            if (rectangular) {
                painter->fillRect(r, border);
                painter->drawRect(r);
                painter->drawRect(inner);
            } else {
                QPainterPath outline;
                outline.addRoundedRect(QRectF(r), 4, 4);
                painter->fillPath(outline, border);
                painter->drawPath(outline);
                painter->drawRoundedRect(
                    QRect(QPoint(r.left() + w, r.top() + w), QPoint(r.right() - w - 1, r.bottom() - w - 1)), 4, 4);
            }
            painter->setRenderHint(QPainter::Antialiasing, false);
        }
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(highlight);
        if (rectangular) {
            const QRect inner(QPoint(r.left() + w, r.top() + w), QPoint(r.right() - w, r.bottom() - w));
            painter->fillRect(inner, highlight);
            painter->drawRect(inner);
        } else {
            QPainterPath path;
            // Inset by w so that the border colour beneath stays visible around a checked button.
            path.addRoundedRect(QRectF(r.left() + w, r.top() + w, r.width() - 1 - 2 * w, r.height() - 1 - 2 * w), 4, 4);
            painter->fillPath(path, highlight);
            painter->drawPath(path);
        }
        painter->setRenderHint(QPainter::Antialiasing, false);
    } else if (!shadowSkin) {
        painter->fillRect(r, skinColour(ButtonNormalColor));
    } else if (!hasFlag(widget, "NoBG")) {
        painter->fillRect(r, skinColour(ToolButtonBG));
    }
    // Tool-bar shapes, checked buttons and auto-raise buttons are complete at this point; what
    // follows adds an outline to the rest.
    if (shape == QLatin1String("ToolType") || shape == QLatin1String("ToolBar") || on || (state & State_AutoRaise))
        return;
    QPen pen(pal.color((state & State_Enabled) ? QPalette::Active : QPalette::Disabled, QPalette::Midlight));
    const int f = pixelMetric(PM_DefaultFrameWidth, option, widget);
    if (f > 1) {
        pen.setWidth(f / 2);
        pen.setJoinStyle(Qt::MiterJoin);
    }
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Offsets and pen width together keep the outline inside the button. With f = 4 the pen is 2
    // wide, the offset 1 and the inset (2 + 1) / 2 = 1; for a rectangle from 0 to 99 the lines are
    // centred on 1 and 99 and cover 0 to 100.
    const int inset = (f / 2 + 1) / 2;
    painter->drawRect(QRect(QPoint(r.left() + f / 4, r.top() + f / 4), QPoint(r.right() - inset, r.bottom() - inset)));
}

// Draws the skin's picture for the state and, with focus, a ring on top. The ring does not depend
// on the picture, so it appears even if loading fails.
void ModernStyle::drawCheckIndicator(bool radio, const QStyleOption* option, QPainter* painter) const
{
    const PainterStateGuard guard(painter, true);
    const QRect& r = option->rect;
    const bool focus = option->state & State_HasFocus;
    QPixmap picture;
    // A focused radio button's picture moves one pixel right, in step with the outer ring below,
    // which also starts at left + 1.
    if (loadSkinPixmap(checkPictureName(radio, option->state), &picture))
        painter->drawPixmap(radio && focus ? QPoint(r.left() + 1, r.top()) : r.topLeft(), picture);
    if (!focus)
        return;
    const QColor ring = skinColour(OnKeyBoardFocusColor);
    if (!radio) {
        painter->setPen(QPen(ring, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        // On a box 16 wide the lines are centred on 1 and 15, so the two-pixel pen covers exactly
        // 0 to 16.
        painter->drawRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 1, r.bottom() - 1)));
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath inner;
    inner.addEllipse(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2));
    // A wider band in the window colour goes down before the focus ring, leaving a thin gap
    // between ring and picture. Drawn in the other order, the band would cover the ring.
    painter->setPen(QPen(option->palette.color(QPalette::Window), 3));
    painter->drawPath(inner);
    QPainterPath outer;
    outer.addEllipse(QRectF(r.left() + 1, r.top(), r.width() - 1, r.height() - 1));
    painter->setPen(QPen(ring, 1.75));
    painter->drawPath(outer);
}

} // namespace Vemra::Style
