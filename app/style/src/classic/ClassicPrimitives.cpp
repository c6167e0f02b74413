// The classic skin's small building blocks: frames, panels and indicators in palette colours
// and the skin's extended colours, check boxes and radio buttons from the skin's pictures.

#include "common/DrawnAsEnabled.h"
#include "common/StyleOptionChecks.h"
#include "style/ExtendedColorRole.h"
#include "style/StyleHelpers.h"
#include "style/StyleIcons.h"
#include "style/classic/VemraStyle.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>
#include <QStyleOptionTabWidgetFrame>
#include <QStyleOptionViewItem>
#include <QVector>
#include <qdrawutil.h>

#include <algorithm>

namespace Vemra::Style {

namespace {

// The three-point triangle of an arrow in an e x e image.
QPolygon arrowTriangle(QStyle::PrimitiveElement element, int size, bool corner)
{
    // Coordinates are whole pixels in an even square. For a size of 11, e is 10, half is 5, fifth
    // is 2 and far is 8, so the plain down arrow has corners (2,5), (5,8) and (8,5). The shape is
    // not centred in the square; drawArrow shifts it by its bounding box.
    const int e = size & ~1;
    const int half = size / 2;
    const int fifth = size / 5;
    const int far = e - fifth;
    switch (element) {
    case QStyle::PE_IndicatorArrowDown:
        // The corner form is a right triangle filling the lower right half of the square, with its
        // long edge listed first because drawArrow shades the edge between points 0 and 1.
        if (corner)
            return QPolygon({QPoint(fifth, far), QPoint(far, fifth), QPoint(far, far)});
        return QPolygon({QPoint(fifth, half), QPoint(half, far), QPoint(far, half)});
    case QStyle::PE_IndicatorArrowLeft:
        return QPolygon({QPoint(fifth, half), QPoint(half, fifth), QPoint(half, far)});
    case QStyle::PE_IndicatorArrowRight:
        return QPolygon({QPoint(far, half), QPoint(half, fifth), QPoint(half, far)});
    // The up arrow has no case of its own and lands here, as would any element that is not an
    // arrow.
    default:
        return QPolygon({QPoint(fifth, half), QPoint(half, fifth), QPoint(far, half)});
    }
}

} // namespace

// Each case either paints and returns, or breaks out to the QCommonStyle call at the end. An
// option of the wrong type or too low a version mostly ends the case with nothing drawn; the menu
// check mark is the exception and goes to the base class.
void VemraStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (!option || !painter)
        return;
    // Built before the state is copied below and held until the function returns, so it spans the
    // helpers, the nested drawPrimitive calls and the base class fallback.
    const DrawnAsEnabled asEnabled(option, widget);
    const QPalette& pal = option->palette;
    const QRect& r = option->rect;
    const QColor separatorColour = separatorColourOf(option, widget);
    const State state = option->state;
    const bool enabled = state & State_Enabled;

    switch (element) {
    // Returning here, not breaking, is what keeps these elements invisible, since a break would
    // let QCommonStyle paint its own version, such as a focus rectangle.
    case PE_FrameDefaultButton:
    case PE_FrameFocusRect:
    case PE_FrameTabBarBase:
    case PE_PanelMenuBar:
        return;
    case PE_Frame:
        // The null brush leaves the inside untouched, so a frame can be drawn over finished
        // content. The width follows the scale with rounding: a line width of 1 at scale 1.5 gives
        // 2 pixels.
        if (const auto* frame = optionOf<QStyleOptionFrame>(option, 3); frame && frame->lineWidth > 0)
            qDrawPlainRect(painter, r, pal.color(QPalette::Midlight), qRound(frame->lineWidth * scale), nullptr);
        return;
    case PE_FrameDockWidget: {
        // The guards in this file get true where the code also changes a render hint or the clip,
        // and false where only pen and brush change. Keep to that when a case starts to touch more
        // painter state.
        const PainterStateGuard guard(painter, false);
        painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
        // QPainter draws a one pixel outline one pixel wider and higher than the rectangle it is
        // given, so the right and bottom edges move in by one more than the left and top. For x
        // from 0 to 99 the outline runs from 1 to 98.
        painter->drawRect(r.adjusted(1, 1, -2, -2));
        return;
    }
    case PE_FrameGroupBox: {
        const auto* frame = optionOf<QStyleOptionFrame>(option, 3);
        if (!frame)
            return;
        // An ordinary group box gets the full rectangle of PE_Frame, while a flat one gets just a
        // line along the top. That line still shows with a line width of 0, because Qt draws a
        // zero width pen one pixel wide.
        if (!(frame->features & QStyleOptionFrame::Flat)) {
            drawPrimitive(PE_Frame, option, painter, widget);
            return;
        }
        const PainterStateGuard guard(painter, false);
        painter->setPen(QPen(pal.color(QPalette::Midlight), qRound(frame->lineWidth * scale), Qt::SolidLine,
                             Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(r.topLeft(), r.topRight());
        return;
    }
    case PE_FrameLineEdit: {
        if (!optionOf<QStyleOptionFrame>(option, 3))
            return;
        const PainterStateGuard guard(painter, false);
        // The outline comes from the Active group whatever the state, so it does not change when
        // the window loses focus. The brush fills the inside too, which means this element must be
        // drawn before the text.
        painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
        painter->setBrush(pal.base());
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    case PE_FrameMenu: {
        const PainterStateGuard guard(painter, false);
        // Two nested one pixel outlines, dark outside and light directly within it; neither fills
        // the menu, because no brush is set here.
        painter->setPen(pal.color(QPalette::Dark));
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->setPen(pal.color(QPalette::Light));
        painter->drawRect(r.adjusted(1, 1, -2, -2));
        return;
    }
    case PE_FrameStatusBarItem: {
        const PainterStateGuard guard(painter, false);
        painter->setPen(pal.color(QPalette::Window).darker(178));
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    case PE_FrameTabWidget: {
        const auto* frame = optionOf<QStyleOptionTabWidgetFrame>(option, 2);
        if (!frame)
            return;
        // Only triangular tabs have a frame of their own here; rounded ones are left to
        // QCommonStyle.
        if (isRoundedTab(frame->shape))
            break;
        drawTriangularTabFrame(frame, painter, widget);
        return;
    }
    case PE_FrameWindow:
        drawWindowFrame(option, painter);
        return;
    case PE_PanelButtonCommand: {
        if (!optionOf<QStyleOptionButton>(option))
            return;
        QColor fill = pal.color(QPalette::Button);
        // Pressed and checked change the fill only together with hovering, so a checked button
        // without the mouse over it has the plain button colour. Disabled buttons do not react at
        // all.
        if ((state & State_MouseOver) && enabled)
            fill = fill.lighter((state & (State_Sunken | State_On)) ? 120 : 110);
        const PainterStateGuard guard(painter, false);
        painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
        painter->setBrush(fill);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    case PE_PanelButtonTool:
    case PE_IndicatorButtonDropDown:
        drawToolButtonPanel(option, painter, widget);
        return;
    case PE_PanelLineEdit: {
        // An editor embedded in a combo box or spin box gets neither background nor frame here, so
        // it does not paint a second box inside the control that holds it.
        if (widget && (qobject_cast<const QComboBox*>(widget->parentWidget()) ||
                       qobject_cast<const QAbstractSpinBox*>(widget->parentWidget())))
            return;
        const auto* frame = optionOf<QStyleOptionFrame>(option, 3);
        if (!frame)
            return;
        const int lw = frame->lineWidth;
        painter->fillRect(r.adjusted(lw, lw, -lw, -lw), pal.base());
        // The frame is a nested call and comes after the fill, so the outline ends up on top. A
        // line width of 0 gives a bare background over the whole rectangle.
        if (lw > 0)
            drawPrimitive(PE_FrameLineEdit, option, painter, widget);
        return;
    }
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
    case PE_IndicatorArrowUp:
        // Below two pixels the arrow image would be rounded down to a size of zero and nothing
        // could be painted into it, so drawArrow relies on this check.
        if (r.width() >= 2 && r.height() >= 2)
            drawArrow(element, option, painter, widget);
        return;
    case PE_IndicatorBranch:
        drawBranch(option, painter);
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
    case PE_IndicatorRadioButton: {
        QPixmap picture;
        // The picture is placed at the top left corner in its own size; the size of the option's
        // rectangle plays no part, so the indicator metrics have to agree with the pictures.
        loadSkinPixmap(checkPictureName(element == PE_IndicatorRadioButton, state), &picture);
        painter->drawPixmap(r.topLeft(), picture);
        return;
    }
    case PE_IndicatorHeaderArrow: {
        // The arrow itself comes from the base class. Only the smoothing is added, and the guard
        // takes it off again so that it does not leak into later drawing.
        const PainterStateGuard guard(painter, true);
        painter->setRenderHint(QPainter::Antialiasing);
        QCommonStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    case PE_IndicatorMenuCheckMark:
        if (const auto* item = optionOf<QStyleOptionMenuItem>(option)) {
            drawMenuCheckMark(item, painter, widget);
            return;
        }
        break;
    case PE_IndicatorToolBarHandle:
        drawToolBarHandle(option, painter, widget, separatorColour);
        return;
    case PE_IndicatorToolBarSeparator:
        drawToolBarSeparatorLines(option, painter, separatorColour);
        return;
    case PE_IndicatorItemViewItemDrop:
        // Item views pass a null rectangle when there is no single drop position to show. A
        // rectangle without height marks a gap between rows, one without width a gap between
        // columns, and a full one the item itself. The painter's current pen is used for all of
        // them.
        if (r.isNull())
            return;
        if (r.height() == 0)
            painter->drawLine(r.topLeft(), r.topRight());
        else if (r.width() == 0)
            painter->drawLine(r.topLeft(), r.bottomLeft());
        else if (r.right() >= r.left() && r.bottom() >= r.top())
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        return;
    case PE_PanelItemViewRow: {
        const auto* item = optionOf<QStyleOptionViewItem>(option, 4);
        if (!item)
            return;
        // Disabled wins over active, so a disabled row in the focused window still uses the
        // disabled colours.
        const QPalette::ColorGroup group = !enabled ? QPalette::Disabled
                                           : (state & State_Active) ? QPalette::Active
                                                                    : QPalette::Inactive;
        // The hint is asked through the proxy so that a wrapping style can override it. If it is
        // off, a selected row is treated like the others and may still get the alternate colour; a
        // row that matches neither test is left unpainted.
        if ((state & State_Selected) && proxy()->styleHint(SH_ItemView_ShowDecorationSelected, option, widget))
            painter->fillRect(r, pal.brush(group, QPalette::Highlight));
        else if (item->features & QStyleOptionViewItem::Alternate)
            painter->fillRect(r, pal.brush(group, QPalette::AlternateBase));
        return;
    }
    case PE_PanelStatusBar: {
        // The colours come from the application's palette and not from the option, so a palette
        // set on the status bar alone has no effect.
        const QPalette application = QGuiApplication::palette();
        painter->fillRect(r, application.color(QPalette::Window));
        const PainterStateGuard guard(painter, false);
        painter->setPen(application.color(QPalette::Midlight));
        painter->drawLine(r.topLeft(), r.topRight());
        return;
    }
    default:
        // Elements above PE_CustomBase are the style's own and unknown to Qt, so one that is not
        // handled here would reach a base class that cannot draw it.
        if (element == PE_CustomBase + 2) {
            if (!optionOf<QStyleOptionFrame>(option, 3))
                return;
            const QColor colour =
                extendedPaletteColor(*extendedPalette(), NotificationsNewsItemBackgroundColor, QColor());
            const PainterStateGuard guard(painter, false);
            painter->setPen(colour);
            painter->setBrush(colour);
            painter->drawRect(r);
            return;
        }
        break;
    }
    QCommonStyle::drawPrimitive(element, option, painter, widget);
}

// A horizontal tool bar has upright separators, so State_Horizontal selects vertical lines. One
// line sits on each outer edge of the rectangle, the given colour first and the palette's base
// colour opposite. For a height of 20 the lines cover rows 1 to 17.
void VemraStyle::drawToolBarSeparatorLines(const QStyleOption* option, QPainter* painter, const QColor& first)
{
    const PainterStateGuard guard(painter, false);
    const QRect& r = option->rect;
    const QColor base = option->palette.color(QPalette::Base);
    painter->setPen(first);
    if (option->state & State_Horizontal) {
        painter->drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 2);
        painter->setPen(base);
        painter->drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 2);
    } else {
        painter->drawLine(r.left() + 1, r.top(), r.right() - 2, r.top());
        painter->setPen(base);
        painter->drawLine(r.left() + 1, r.bottom(), r.right() - 2, r.bottom());
    }
}

// Disabled takes precedence over pressed, and pressed over hovered. The result is a string
// literal, so the caller can keep the pointer and must not free it. Radio buttons ignore
// State_NoChange, as they have no partial state.
const char* VemraStyle::checkPictureName(bool radio, State state)
{
    const bool enabled = state & State_Enabled;
    const bool sunken = state & State_Sunken;
    const bool hovered = state & State_MouseOver;
    if (radio) {
        if (!enabled)
            return (state & State_On) ? "skin/radiobutton-checked-disabled.svg" : "skin/radiobutton-normal-disabled.svg";
        if (state & State_On)
            return sunken    ? "skin/radiobutton-checked-clicked.svg"
                   : hovered ? "skin/radiobutton-checked-hovered.svg"
                             : "skin/radiobutton-checked.svg";
        return sunken ? "skin/radiobutton-normal-clicked.svg"
               : hovered ? "skin/radiobutton-normal-hovered.svg"
                         : "skin/radiobutton-normal.svg";
    }
    static const char* const names[3][4] = {
        {"skin/checkbox-partial-disabled.svg", "skin/checkbox-partial-clicked.svg",
         "skin/checkbox-partial-hovered.svg", "skin/checkbox-partial.svg"},
        {"skin/checkbox-checked-disabled.svg", "skin/checkbox-checked-clicked.svg",
         "skin/checkbox-checked-hovered.svg", "skin/checkbox-checked.svg"},
        {"skin/checkbox-normal-disabled.svg", "skin/checkbox-normal-clicked.svg", "skin/checkbox-normal-hovered.svg",
         "skin/checkbox-normal.svg"}};
    // The partial state is tested before State_On, so it wins if both are set. Both numbers index
    // the table above and must follow its order: enabled, checked and hovered gives row 1, column
    // 2, the hovered picture of the checked box.
    const int kind = (state & State_NoChange) ? 0 : (state & State_On) ? 1 : 2;
    const int look = !enabled ? 0 : sunken ? 1 : hovered ? 2 : 3;
    return names[kind][look];
}

// The shape decides between two looks: a bordered panel whose tint depends on the state, or a flat
// area with a frame only for some buttons. A widget without a shape takes that of its parent, so
// buttons can inherit the look of their container.
void VemraStyle::drawToolButtonPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    QString shape = shapeOf(widget);
    if (shape.isEmpty() && widget)
        shape = shapeOf(widget->parentWidget());
    const QPalette& pal = option->palette;
    const QRect& r = option->rect;
    const State state = option->state;
    const bool enabled = state & State_Enabled;
    const int k = static_cast<int>(scale);
    const QColor highlight = extendedPaletteColor(*extendedPalette(), ToolButtonHighlight, pal.color(QPalette::Dark));
    const PainterStateGuard guard(painter, false);

    if (shape == QLatin1String("ToolButton") || shape == QLatin1String("None")) {
        // The deductions add up, so each combination of states has its own tint: a button that is
        // checked, hovered and pressed ends at 100 - 20 - 10 - 15 = 55.
        int percent = 100;
        if (state & State_On)
            percent -= 20;
        if (state & State_MouseOver)
            percent -= 10;
        if (state & State_Sunken)
            percent -= 15;
        painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
        painter->setBrush(mixColors(pal.color(QPalette::Window), highlight, percent));
        painter->drawRect(r.adjusted(k, k, -k - 1, -k - 1));
        return;
    }
    // A hovered but disabled button stays plain, whereas a checked one is marked even when
    // disabled.
    if (!((state & State_MouseOver) && enabled) && !(state & State_On)) {
        painter->fillRect(r, pal.color(QPalette::Window));
    } else {
        painter->fillRect(r, highlight);
        if (state & State_On) {
            QColor fill = mixColors(pal.color(QPalette::Window), highlight, 85);
            // When enabled, the half transparent fill lets the highlight painted just before show
            // through, so the order of the two matters. When disabled, the fill covers it.
            fill.setAlphaF(enabled ? 0.5 : 1.0);
            painter->setPen(mixColors(pal.color(QPalette::Window), highlight, 40));
            painter->setBrush(fill);
            painter->drawRect(r.adjusted(k, k, -k - 1, -k - 1));
        }
    }
    // Checked buttons already have their own border, and auto-raise buttons are meant to look
    // flat, so both stop before the frame.
    if (shape == QLatin1String("ToolType") || shape == QLatin1String("ToolBar") || (state & (State_On | State_AutoRaise)))
        return;
    const int fw = pixelMetric(PM_DefaultFrameWidth);
    QPen pen(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Midlight));
    if (fw >= 2) {
        pen.setWidth(fw / 2);
        pen.setJoinStyle(Qt::MiterJoin);
    }
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // A wide pen is centred on its path, so the path moves inwards to keep the stroke inside. With
    // a frame width of 4 the pen is 2 wide and both offsets are 1: for x from 0 to 19 the path
    // runs from 1 to 19 and the stroke covers 0 to 1 and 18 to 19.
    const int inset = (fw / 2 + 1) / 2;
    painter->drawRect(QRect(QPoint(r.left() + fw / 4, r.top() + fw / 4), QPoint(r.right() - inset, r.bottom() - inset)));
}

// The arrow is painted once into a transparent image and then served from the pixmap cache, so the
// drawing code runs only on a miss. Callers must pass a rectangle of at least 2 by 2 pixels.
void VemraStyle::drawArrow(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const
{
    const QRect& r = option->rect;
    const int size = std::min(r.width(), r.height());
    const QString shape = widget ? widget->property("vemraShape").toString() : QString();
    const bool corner = shape == QLatin1String("ToolButton") || shape == QLatin1String("ToolType");
    // Anything new that influences the picture has to go into this key as well, or an arrow cached
    // under other conditions is returned. The position is not part of it, so equal arrows in
    // different places share one pixmap.
    const QString key = QString::asprintf("%s-%s-%d-%d-%d-%lld%d", "$vemra_ia", metaObject()->className(),
                                          static_cast<int>(option->state), static_cast<int>(element), size,
                                          static_cast<long long>(option->palette.cacheKey()), corner ? 1 : 0);
    QPixmap arrow;
    if (!QPixmapCache::find(key, &arrow)) {
        const int e = size & ~1;
        QImage image(e, e, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it has to be cleared before the triangle is
        // painted.
        image.fill(Qt::transparent);
        const QPolygon triangle = arrowTriangle(element, size, corner && element == PE_IndicatorArrowDown);
        const QRect bounds = triangle.boundingRect();
        const int half = size / 2;
        const State state = option->state;
        const bool highlighted = state & (State_MouseOver | State_Selected);
        const ExtendedPalette& extended = *extendedPalette();
        const QPalette& pal = option->palette;
        QColor colour = highlighted ? extendedPaletteColor(extended, IndicatorArrowHidhlight, pal.color(QPalette::HighlightedText))
                                    : extendedPaletteColor(extended, IndicatorArrowBase, pal.color(QPalette::Dark));
        // Tested last so that disabled overrides the hover or selection colour chosen above.
        if (!(state & State_Enabled))
            colour = extendedPaletteColor(extended, IndicatorArrowDisabled, pal.color(QPalette::HighlightedText));
        QPainter imagePainter(&image);
        // Moves the middle of the triangle to half - 1 in both directions. For the plain down
        // arrow of size 11 the box spans 2 to 8 and 5 to 8, so the shift is -1 and -2 and the
        // arrow lands on 1 to 7 and 3 to 6.
        imagePainter.translate(half - 1 - (bounds.left() + bounds.right()) / 2,
                               half - 1 - (bounds.top() + bounds.bottom()) / 2);
        imagePainter.setPen(colour);
        imagePainter.setBrush(colour);
        imagePainter.drawPolygon(triangle);
        // The edge is drawn over the filled triangle, so it must come second. It appears only in
        // the resting state, where the arrow has its base colour.
        if ((state & State_Enabled) && corner && !highlighted) {
            const QColor shadow = extendedPaletteColor(extended, IndicatorArrowShadow, pal.color(QPalette::Dark));
            imagePainter.setPen(shadow);
            imagePainter.setBrush(shadow);
            imagePainter.drawLine(triangle.point(0), triangle.point(1));
        }
        imagePainter.end();
        arrow = QPixmap::fromImage(image);
        QPixmapCache::insert(key, arrow);
    }
    painter->drawPixmap(r.left() + (r.width() - size) / 2, r.top() + (r.height() - size) / 2, arrow);
}

// Fills the page area, then draws either a single line on the side where the tabs sit or a full
// outline, depending on the widget's shape. The tab shape tells which side that is; north is the
// default and needs no adjustment.
void VemraStyle::drawTriangularTabFrame(const QStyleOptionTabWidgetFrame* frame, QPainter* painter,
                                        const QWidget* widget) const
{
    const PainterStateGuard guard(painter, true);
    QRect r = frame->rect;
    if (widget)
        r = r.marginsRemoved(widget->contentsMargins());
    painter->fillRect(r, frame->palette.color(QPalette::Window));
    painter->setPen(extendedPaletteColor(*extendedPalette(), TabLineHighlight, frame->palette.color(QPalette::Dark)));
    // Pulls the edge next to the tabs in by one pixel for the three other sides. This happens
    // after the fill, so the background keeps its full size and only the lines move.
    switch (frame->shape) {
    case QTabBar::TriangularSouth:
        r.setBottom(r.bottom() - 1);
        break;
    case QTabBar::TriangularWest:
        r.setLeft(r.left() + 1);
        break;
    case QTabBar::TriangularEast:
        r.setRight(r.right() - 1);
        break;
    default:
        break;
    }
    const QString shape = shapeOf(widget);
    if (shape == QLatin1String("BorderNone") || shape == QLatin1String("ScrollOver")) {
        switch (frame->shape) {
        case QTabBar::TriangularSouth:
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            break;
        case QTabBar::TriangularWest:
            painter->drawLine(r.topLeft(), r.bottomLeft());
            break;
        case QTabBar::TriangularEast:
            painter->drawLine(r.topRight(), r.bottomRight());
            break;
        default:
            painter->drawLine(r.topLeft(), r.topRight());
            break;
        }
        return;
    }
    if (shape == QLatin1String("BorderOver") && frame->shape == QTabBar::TriangularNorth) {
        // Widening the rectangle after setting the clip pushes its left and right lines just
        // outside, so only the top and bottom ones show. For x from 0 to 99 the sides fall on -1
        // and 100. The clip must therefore be taken from the rectangle before it grows.
        painter->setClipRect(r);
        r.adjust(-1, 0, 1, 0);
    }
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r.adjusted(0, 0, -1, -1));
}

// Draws only the left, right and bottom edges. The sides begin below the title bar height, so the
// title bar has to paint its own part of the border.
void VemraStyle::drawWindowFrame(const QStyleOption* option, QPainter* painter) const
{
    const QRect& r = option->rect;
    const int y0 = r.top() + pixelMetric(PM_TitleBarHeight);
    // A copy, because switching the colour group for an inactive window must not alter the
    // option's palette.
    QPalette pal = option->palette;
    const bool active = option->state & State_Active;
    if (!active)
        pal.setCurrentColorGroup(QPalette::Disabled);
    const QColor highlight = pal.color(QPalette::Highlight);
    const QColor window = pal.color(QPalette::Window);
    const PainterStateGuard guard(painter, false);
    // The outer lines stop one pixel short of the bottom corners, which leaves the two corner
    // pixels unpainted and makes the frame look slightly rounded.
    painter->setPen(mixColors(highlight, Qt::black, 50));
    painter->drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
    painter->drawLine(r.left(), y0, r.left(), r.bottom() - 1);
    painter->drawLine(r.right(), y0, r.right(), r.bottom() - 1);
    painter->drawPoint(r.left() + 1, r.bottom() - 1);
    painter->drawPoint(r.right() - 1, r.bottom() - 1);
    painter->setPen(mixColors(highlight, window, 55));
    painter->drawPoint(r.left() + 2, r.bottom() - 1);
    painter->drawPoint(r.left() + 1, r.bottom() - 2);
    painter->drawPoint(r.right() - 2, r.bottom() - 1);
    painter->drawPoint(r.right() - 1, r.bottom() - 2);
    // The inner edge is tinted with the highlight only while the window is active; otherwise it is
    // a darker shade of the window colour. The left line has its own mix, and the right and bottom
    // lines share the next one.
    painter->setPen(active ? mixColors(highlight, window, 50) : window.darker(120));
    painter->drawLine(r.left() + 1, y0, r.left() + 1, r.bottom() - 2);
    painter->setPen(active ? mixColors(highlight, window, 57) : window.darker(130));
    painter->drawLine(r.right() - 1, y0, r.right() - 1, r.bottom() - 2);
    painter->drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
}

// Builds the tree lines from up to three dotted arms that meet in the middle, then puts the
// expander box over the crossing if the item has children. The box comes last because its filled
// background has to hide the lines beneath it.
void VemraStyle::drawBranch(const QStyleOption* option, QPainter* painter) const
{
    const QPalette& pal = option->palette;
    const QRect& r = option->rect;
    const State state = option->state;
    const QColor branchColour = mixColors(pal.color(QPalette::Window), pal.color(QPalette::Text), 50);
    const QBrush brush(branchColour, Qt::Dense4Pattern);
    const QPoint mid(r.left() + r.width() / 2, r.top() + r.height() / 2);
    // Both end points are included, so equal coordinates give a strip one pixel thick. Filling it
    // with a patterned brush makes the dots without a dashed pen.
    const auto line = [&](QPoint from, QPoint to) { painter->fillRect(QRect(from, to), brush); };
    if (state & State_Item) {
        // The horizontal arm points at the item's text, which lies to the left in a right-to-left
        // layout.
        if (option->direction == Qt::RightToLeft)
            line(QPoint(r.left(), mid.y()), QPoint(mid.x() - 1, mid.y()));
        else
            line(mid, QPoint(r.right(), mid.y()));
    }
    if (state & State_Sibling)
        line(mid, QPoint(mid.x(), r.bottom()));
    if (state & (State_Open | State_Children | State_Item | State_Sibling))
        line(QPoint(mid.x(), r.top()), QPoint(mid.x(), mid.y() - 1));
    if (!(state & State_Children))
        return;
    // At scale 1 in a 20 by 20 rectangle, a is 3 and the centre is 9, so the box outline runs from
    // 6 to 13. The minus sign then covers x from 8 to 12 in row 10.
    const int a = static_cast<int>(3 * scale);
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    const PainterStateGuard guard(painter, false);
    painter->setPen(branchColour);
    painter->setBrush(pal.base());
    painter->drawRect(QRect(QPoint(cx - a, cy - a), QPoint(cx + a + 1, cy + a + 1)).adjusted(0, 0, -1, -1));
    const int b = (a + 1) / 2;
    painter->drawLine(cx + 1 - b, cy + 1, cx + 1 + b, cy + 1);
    // The upright stroke turns the minus into a plus, so a closed branch shows plus and an open
    // one minus.
    if (!(state & State_Open))
        painter->drawLine(cx + 1, cy + 1 - b, cx + 1, cy + 1 + b);
}

// Exclusive items and the list of a combo box get a round dot, other checkable items a tick. An
// unchecked item leaves the area untouched, with no empty box.
void VemraStyle::drawMenuCheckMark(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const
{
    if (!item->checked)
        return;
    const QRect& r = item->rect;
    const QPalette& pal = item->palette;
    if (qobject_cast<const QComboBox*>(widget) || item->checkType == QStyleOptionMenuItem::Exclusive) {
        const PainterStateGuard guard(painter, true);
        painter->setBrush(pal.color((item->state & State_MouseOver) ? QPalette::HighlightedText : QPalette::ButtonText));
        painter->setPen(Qt::NoPen);
        painter->setRenderHint(QPainter::Antialiasing);
        const int radius = static_cast<int>(2 * scale);
        const QPoint centre((r.left() + r.right()) / 2 + 1, (r.top() + r.bottom()) / 2 + 1);
        painter->drawEllipse(QRect(centre - QPoint(radius, radius), QSize(2 * radius, 2 * radius)));
        return;
    }
    // The tick is at most as wide as the item's rectangle, so it shrinks in narrow columns.
    const int n = std::min(static_cast<int>(7 * scale), r.width());
    const int x0 = r.left() + (r.width() - n) / 2 + 1;
    const int y0 = static_cast<int>(r.top() + (r.height() - n) / 2 + 3 * scale);
    const int length = static_cast<int>(2 * scale);
    QVector<QLineF> segments;
    int x = x0;
    int y = y0;
    // The tick is a row of short upright strokes, one per column, going down for the first half
    // and up for the rest. With n = 7 at scale 1 their tops lie at 0, 1, 2, 1, 0, -1 and -2
    // relative to y0.
    for (int i = 0; i < n / 2; ++i, ++x, ++y)
        segments.append(QLineF(x, y, x, y + length));
    // The first loop leaves y one below the lowest stroke, so stepping back two starts the rising
    // half one above it and the lowest point is not doubled.
    y -= 2;
    for (int i = n / 2; i < n; ++i, ++x, --y)
        segments.append(QLineF(x, y, x, y + length));
    const PainterStateGuard guard(painter, false);
    painter->setPen(pal.color((item->state & State_On) ? QPalette::HighlightedText : QPalette::Text));
    painter->drawLines(segments);
}

// Looks in the style's resource folder first and then in the built-in resources. The result can
// still be null, which the caller has to check.
QImage VemraStyle::handleTile(const char* name, const QColor& separatorColour, const QColor& light)
{
    const QString relative = QString::fromLatin1(name);
    QImage tile(styleResourcePath(relative));
    if (tile.isNull())
        tile.load(QStringLiteral(":/Styles/VemraStyle/") + relative);
    // Recolouring rewrites the image's colour table, which leaves the pixels alone. Entries 1 to 3
    // must exist for that; a true-colour or null image has a colour count of 0 and passes through
    // unchanged. Entry 0 keeps its colour from the picture.
    if (tile.colorCount() > 3) {
        QColor dark = separatorColour;
        dark.setAlpha(170);
        tile.setColor(1, dark.rgba());
        tile.setColor(2, mixColors(dark, light, 50).rgba());
        tile.setColor(3, light.rgba());
    }
    return tile;
}

void VemraStyle::drawToolBarHandle(const QStyleOption* option, QPainter* painter, const QWidget* widget,
                                   const QColor& separatorColour) const
{
    // A tile from neither folder would divide by its zero size.
    const QImage tile = handleTile("skin/toolbar-handle.png", separatorColour, option->palette.color(QPalette::Light));
    if (tile.isNull())
        return;
    const QRect& r = option->rect;
    QPixmap handle(r.size());
    // A new pixmap has undefined content, and the tiles do not cover all of it, so the background
    // is filled first.
    handle.fill(backgroundColourOf(option, widget));
    {
        // The inner block ends this painter before the pixmap is drawn, since a pixmap should not
        // be used as a source while it is still being painted on.
        QPainter handlePainter(&handle);
        const int offset = hasShape(widget, "ToolBar") ? 1 : 3;
        if (option->state & State_Horizontal) {
            // Only whole tiles are used and the remainder is split between both ends. A handle 50
            // pixels high with a tile of 4 would take 12 tiles, starting at 1. If not even one
            // fits, just the background is drawn.
            const int count = r.height() / tile.height();
            const int start = (r.height() - count * tile.height()) / 2;
            for (int i = 0; i < count; ++i)
                handlePainter.drawImage(offset, start + i * tile.height(), tile);
        } else {
            const int count = r.width() / tile.width();
            const int start = (r.width() - count * tile.width()) / 2;
            for (int i = 0; i < count; ++i)
                handlePainter.drawImage(start + i * tile.width(), offset, tile);
        }
    }
    painter->drawPixmap(r.topLeft(), handle);
}

} // namespace Vemra::Style
