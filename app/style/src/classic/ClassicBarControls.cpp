// The classic skin's control elements for scroll bars, splitters, the size grip, tool bars,
// tool boxes, header sections, combo box labels, item-view items and shaped frames.

#include "common/StyleOptionChecks.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleHelpers.h"
#include "style/StyleIcons.h"
#include "style/classic/VemraStyle.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QStyleOptionSlider>
#include <QStyleOptionToolBar>
#include <QStyleOptionToolBox>
#include <QStyleOptionViewItem>
#include <qdrawutil.h>

namespace Vemra::Style {

namespace {

// The hover shade of a button colour: lighter when hovered, more so when also pressed.
QColor hoverShade(QColor colour, QStyle::State state, bool needsEnabled)
{
    // Without the mouse over it the colour comes back unchanged, pressed or not. needsEnabled also
    // keeps a disabled control unchanged: the scroll bar's arrows ask for that, its slider does
    // not.
    if (!(state & QStyle::State_MouseOver) || (needsEnabled && !(state & QStyle::State_Enabled)))
        return colour;
    return colour.lighter((state & (QStyle::State_Sunken | QStyle::State_On)) ? 120 : 110);
}

// One of the tool-bar line table's edges.
enum class Edge { Top, Bottom, Left, Right };

// Draws one line along an edge, inset pixels in from it. right() and bottom() are the last pixels
// inside, so for a bar 30 high from y 0, Bottom with inset 1 lands on y 28. The painter keeps the
// pen set here.
void drawEdge(QPainter* painter, const QRect& r, Edge edge, int inset, const QColor& colour)
{
    painter->setPen(colour);
    switch (edge) {
    case Edge::Top:
        painter->drawLine(r.left(), r.top() + inset, r.right(), r.top() + inset);
        break;
    case Edge::Bottom:
        painter->drawLine(r.left(), r.bottom() - inset, r.right(), r.bottom() - inset);
        break;
    case Edge::Left:
        painter->drawLine(r.left() + inset, r.top(), r.left() + inset, r.bottom());
        break;
    case Edge::Right:
        painter->drawLine(r.right() - inset, r.top(), r.right() - inset, r.bottom());
        break;
    }
}

// Chooses the lines by the area the tool bar lies in and by its line's place among the lines
// there. Where lines cross at a corner the one drawn later wins, so the order of calls shows.
void drawToolBarLines(QPainter* painter, const QStyleOptionToolBar* bar, const QColor& dark, const QColor& light)
{
    const QRect& r = bar->rect;
    using P = QStyleOptionToolBar;
    const P::ToolBarPosition position = bar->positionOfLine;
    const bool beginning = position == P::Beginning;
    const bool middle = position == P::Middle;
    const bool end = position == P::End;
    const bool only = position == P::OnlyOne;
    switch (bar->toolBarArea) {
    case Qt::BottomToolBarArea:
        // A line that is first or alone gets a two-pixel groove at the bottom, dark with light
        // beneath it. In a bar 30 pixels high from y 0, OnlyOne gives dark on y 28, light on y 29
        // and light on y 0.
        if (middle || end) {
            drawEdge(painter, r, Edge::Bottom, 0, dark);
        } else {
            drawEdge(painter, r, Edge::Bottom, 1, dark);
            drawEdge(painter, r, Edge::Bottom, 0, light);
        }
        if (end) {
            drawEdge(painter, r, Edge::Top, 0, dark);
            drawEdge(painter, r, Edge::Top, 1, light);
        } else {
            drawEdge(painter, r, Edge::Top, 0, light);
        }
        break;
    case Qt::TopToolBarArea:
        if (beginning || middle) {
            drawEdge(painter, r, Edge::Bottom, 0, dark);
        } else {
            drawEdge(painter, r, Edge::Bottom, 0, light);
            drawEdge(painter, r, Edge::Bottom, 1, dark);
        }
        drawEdge(painter, r, Edge::Top, 0, light);
        break;
    case Qt::RightToolBarArea:
        // The first and only lines get no right-hand edge. OnlyOne ends up with just the left
        // pair, dark on the outermost column and light beside it.
        if (middle || end)
            drawEdge(painter, r, Edge::Right, 0, dark);
        if (beginning || middle) {
            drawEdge(painter, r, Edge::Left, 0, light);
        } else {
            drawEdge(painter, r, Edge::Left, 0, dark);
            drawEdge(painter, r, Edge::Left, 1, light);
        }
        break;
    case Qt::LeftToolBarArea:
        if (middle) {
            drawEdge(painter, r, Edge::Left, 0, light);
            drawEdge(painter, r, Edge::Right, 0, dark);
        } else if (end) {
            drawEdge(painter, r, Edge::Left, 0, light);
            drawEdge(painter, r, Edge::Right, 1, dark);
            drawEdge(painter, r, Edge::Right, 0, light);
        } else if (beginning || only) {
            drawEdge(painter, r, Edge::Right, 0, dark);
        }
        break;
    default:
        break;
    }
}

} // namespace

// Paints one element per call and leaves elements without a case unpainted. option must not be
// null, since it is dereferenced before any check. A branch whose optionOf gives null paints
// nothing. drawnAsEnabled matters only to item-view items.
void VemraStyle::drawBarControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget, bool drawnAsEnabled) const
{
    const QPalette& pal = option->palette;
    const QRect& r = option->rect;
    const State state = option->state;
    switch (element) {
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine:
        if (const auto* bar = optionOf<QStyleOptionSlider>(option))
            drawScrollBarButton(bar, element == CE_ScrollBarSubLine, painter, widget);
        return;
    case CE_ScrollBarAddPage:
    case CE_ScrollBarSubPage:
        if (const auto* bar = optionOf<QStyleOptionSlider>(option)) {
            const PainterStateGuard guard(painter, false);
            // drawRect strokes one pixel beyond the rectangle's right and bottom. For a horizontal
            // bar the two end lines therefore fall on r.left() - 1 and r.right() + 1, where the
            // clip removes them, and only the top and bottom lines show; a vertical bar keeps its
            // left and right lines.
            const QRect page = bar->orientation == Qt::Horizontal ? r.adjusted(-1, 0, 0, -1) : r.adjusted(0, -1, -1, 0);
            painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
            painter->setBrush(pal.color(QPalette::Window));
            painter->setClipRect(r);
            painter->drawRect(page);
        }
        return;
    case CE_ScrollBarSlider:
        if (const auto* bar = optionOf<QStyleOptionSlider>(option); bar && !r.isEmpty())
            drawScrollBarSlider(bar, painter, widget);
        return;
    case CE_Splitter: {
        const QColor hover = extendedPaletteColor(*extendedPalette(), Splitter1, QColor(255, 255, 255, 128));
        if ((state & State_MouseOver) && (state & State_Enabled))
            painter->fillRect(r, hover);
        if (state & State_Horizontal) {
            // Marks the middle third of the handle's length. With top 0 and height 90, bottom is
            // 89: 44 plus -90 / 6 gives 29, and the grip runs 30 pixels from there. Across the
            // handle, a width of 6 puts it 2 pixels in.
            const QRect area(r.left() + (r.width() - 2) / 2, (r.top() + r.bottom()) / 2 + (r.top() - r.bottom() - 1) / 6,
                             3, r.height() / 3);
            drawSplitterGrip(painter, option, area, 1, widget);
        } else {
            const QRect area((r.left() + r.right()) / 2 + (r.left() - r.right() - 1) / 6, r.top() + (r.height() - 2) / 2,
                             r.width() / 3, 3);
            drawSplitterGrip(painter, option, area, 2, widget);
        }
        return;
    }
    case CE_SizeGrip: {
        const char* name = !(state & State_Enabled) ? "skin/statusbar-resizeico-disabled.png"
                           : (state & State_Sunken)  ? "skin/statusbar-resizeico-clicked.png"
                           : (state & State_MouseOver) ? "skin/statusbar-resizeico-hover.png"
                                                       : "skin/statusbar-resizeico.png";
        QPixmap grip;
        // With no pixmap loaded the grip is left unpainted. The picture starts 5 pixels above the
        // option's rectangle.
        if (loadSkinPixmap(name, &grip))
            painter->drawPixmap(r.left(), r.top() - 5, grip);
        return;
    }
    case CE_ToolBar:
        if (const auto* bar = optionOf<QStyleOptionToolBar>(option))
            drawToolBar(bar, painter, widget);
        return;
    case CE_ToolBoxTabShape:
        if (const auto* box = optionOf<QStyleOptionToolBox>(option, 2)) {
            const PainterStateGuard guard(painter, false);
            // The tab's outline is flat, slanted, then flat. For r at 0, 0, 200 wide and 30 high,
            // e is 20, k is 28 and x is 151 in the first pass: a line at y 27 from 199 to 179, a
            // slant from 178, 27 up to 151, 0, and a line at y 0 from 150 to 0.
            const int e = r.width() / 10;
            const int k = r.bottom() - r.top() - 1;
            const bool leftToRight = box->direction != Qt::RightToLeft;
            const QColor colours[] = {pal.color(QPalette::Window).darker(178), pal.color(QPalette::Base)};
            // The second pass repeats the outline one pixel lower in the Base colour, which gives
            // the dark line a rim.
            for (int lower = 0; lower < 2; ++lower) {
                painter->setPen(colours[lower]);
                const int y = r.bottom() - 2 + lower;
                const int top = r.top() + lower;
                if (leftToRight) {
                    const int x = r.right() - e - k;
                    painter->drawLine(r.right(), y, r.right() - e, y);
                    painter->drawLine(r.right() - e - 1, y, x, top);
                    painter->drawLine(x - 1, top, r.left(), top);
                } else {
                    const int x = r.left() + e + k;
                    painter->drawLine(r.left(), y, r.left() + e, y);
                    painter->drawLine(r.left() + e + 1, y, x, top);
                    painter->drawLine(x + 1, top, r.right(), top);
                }
            }
        }
        return;
    case CE_HeaderSection:
        if (const auto* header = optionOf<QStyleOptionHeader>(option)) {
            const PainterStateGuard guard(painter, false);
            const QColor window = pal.color(QPalette::Window);
            const bool pressed = (state & State_Enabled) && (state & State_Sunken);
            const QColor buttonLight = pal.color(QPalette::Button).lighter(104);
            // When not pressed, inner and fill are the same colour, so the inner outline melts
            // into the fill; a pressed section shows it slightly darker than the fill.
            const QColor fill = pressed ? window.darker(110) : buttonLight;
            const QColor inner = pressed ? window.darker(114) : buttonLight;
            // Horizontal sections with neighbours push their left line one pixel outside r, onto
            // the right line of the section before, so the two show one border. For r from 100 to
            // 179 the border falls on x 99 and x 179 and the inner rectangle covers 100 to 178.
            const bool shared =
                header->orientation == Qt::Horizontal && header->position != QStyleOptionHeader::OnlyOneSection;
            const bool vertical = header->orientation == Qt::Vertical;
            painter->setPen(window.darker(178));
            painter->drawRect(QRect(QPoint(r.left() - (shared ? 1 : 0), r.top() - (vertical ? 1 : 0)),
                                    QPoint(r.right() - 1, r.bottom() - 1)));
            painter->setPen(inner);
            painter->setBrush(fill);
            painter->drawRect(QRect(QPoint(r.left() + (shared ? 0 : 1), r.top() + (vertical ? 0 : 1)),
                                    QPoint(r.right() - 2, r.bottom() - 2)));
        }
        return;
    case CE_ComboBoxLabel:
        if (const auto* combo = optionOf<QStyleOptionComboBox>(option))
            drawComboBoxLabel(combo, painter, widget);
        return;
    case CE_ItemViewItem:
        if (const auto* item = optionOf<QStyleOptionViewItem>(option, 4)) {
            // With drawnAsEnabled the base style gets no widget and has only the option to go by.
            const QWidget* view = drawnAsEnabled ? nullptr : widget;
            if (item->icon.isNull()) {
                QCommonStyle::drawControl(element, option, painter, view);
                return;
            }
            // Selection does not tint icons.
            QStyleOptionViewItem copy(*item);
            // QIcon makes up a tinted pixmap for Selected when it holds none, so each Normal
            // pixmap is added again under that mode. addPixmap detaches copy.icon, so the option's
            // own icon does not change. An icon that lists no sizes is drawn as it came.
            for (const QSize& size : item->icon.availableSizes(QIcon::Normal, QIcon::Off))
                copy.icon.addPixmap(item->icon.pixmap(size, QIcon::Normal, QIcon::Off), QIcon::Selected, QIcon::Off);
            QCommonStyle::drawControl(element, &copy, painter, view);
        }
        return;
    case CE_ShapedFrame:
        if (const auto* frame = optionOf<QStyleOptionFrame>(option, 3))
            drawShapedFrame(frame, painter, widget);
        return;
    default:
        return;
    }
}

void VemraStyle::drawScrollBarButton(const QStyleOptionSlider* bar, bool subLine, QPainter* painter,
                                     const QWidget* widget) const
{
    const PainterStateGuard guard(painter, false);
    const QRect& r = bar->rect;
    const bool leftToRight = bar->direction != Qt::RightToLeft;
    // In a horizontal bar the button at the left end is the sub-line one when the layout runs left
    // to right and the add-line one when it is mirrored; start is true for both.
    const bool start = leftToRight == subLine;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QString shape = shapeOf(widget);
    const bool over = shape == QLatin1String("ScrollOver");
    const bool mini = shape == QLatin1String("ScrollMini");
    const QColor arrow = hoverShade(extendedPaletteColor(*extendedPalette(), SliderArrow,
                                                         bar->palette.color(QPalette::BrightText)),
                                    bar->state, true);
    // The side towards the track is placed one pixel outside r, where the clip removes it, so the
    // box stays open there. ScrollOver pulls the end button's outer line in by one more pixel, and
    // the strip this frees is painted in the window colour.
    QRect button = r;
    if (horizontal)
        button.adjust(start ? 0 : -1, 0, start ? 0 : (over ? -2 : -1), -1);
    else
        button.adjust(0, start ? 0 : -1, -1, start ? 0 : (over ? -2 : -1));
    if (over && !start) {
        painter->setPen(QPen(bar->palette.color(QPalette::Window), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        if (horizontal)
            painter->drawLine(r.topRight(), r.bottomRight());
        else
            painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    painter->setPen(bar->palette.color(QPalette::Active, QPalette::Midlight));
    painter->setBrush(bar->palette.color(QPalette::Window));
    painter->setClipRect(r);
    painter->drawRect(button);

    const int offset = static_cast<int>(scaled(mini ? 1 : 2));
    const int lines = static_cast<int>(scaled(mini ? 2 : shape == QLatin1String("ScrollMidi") ? 3 : 4));
    const int sign = start ? -1 : 1;
    const QPoint direction = horizontal ? QPoint(sign, 0) : QPoint(0, sign);
    const QPoint across = horizontal ? QPoint(0, 1) : QPoint(1, 0);
    // The tip lies offset pixels from the centre and the lines step back from it, each one pixel
    // wider on both sides. With centre 10, 10, offset 2, four lines and an end button, columns 12,
    // 11, 10 and 9 get lines of 1, 3, 5 and 7 pixels: an arrow pointing right.
    const QPoint tip = QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2) + offset * direction;
    painter->setPen(arrow);
    for (int i = 0; i < lines; ++i) {
        const QPoint middle = tip - i * direction;
        painter->drawLine(middle - i * across, middle + i * across);
    }
}

void VemraStyle::drawScrollBarSlider(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, false);
    const QPalette& pal = bar->palette;
    const QRect& rect = bar->rect;
    const QColor frame = extendedPaletteColor(*extendedPalette(), SliderFrame, pal.color(QPalette::Active, QPalette::Mid));
    const QColor fill = hoverShade(pal.color(QPalette::Button), bar->state, false);
    const QString shape = shapeOf(widget);
    const int inset = shape == QLatin1String("ScrollMini") ? 0 : shape == QLatin1String("ScrollMidi") ? 1 : 2;
    const int d = static_cast<int>(inset * scale);
    const int a = static_cast<int>(2 * scale);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // Keeps one pixel free on both long sides while the ends reach the full length: a horizontal
    // slider 15 high from y 0 is outlined on y 1 and y 13.
    const QRect r = horizontal ? rect.adjusted(0, 1, -1, -2) : rect.adjusted(1, 0, -2, -1);
    painter->setPen(frame);
    painter->setBrush(fill);
    painter->drawRect(r);
    painter->setPen(pal.color(QPalette::Active, QPalette::Midlight));
    if (horizontal) {
        // With rect from x 0 to 40, cx is 20 and, with a at 2, the lines stand at 18, 20 and 22.
        // For a height of 15 and d at 2 they run from y 4 to y 10, two pixels clear of the
        // outline.
        const int cx = (rect.left() + r.right()) / 2 + 1;
        for (int x : {cx - a, cx, cx + a})
            painter->drawLine(x, r.top() + d + 1, x, r.bottom() - d);
    } else {
        const int cy = (rect.top() + r.bottom()) / 2 + 1;
        for (int y : {cy - a, cy, cy + a})
            painter->drawLine(r.left() + d + 1, y, r.right() - d, y);
    }
}

// Fills area with copies of the grip image, in a row when arrangement is 2 and in a column
// otherwise. Only area's start and its length in that direction count; its thickness is not used.
void VemraStyle::drawSplitterGrip(QPainter* painter, const QStyleOption* option, const QRect& area, int arrangement,
                                  const QWidget* widget) const
{
    const QImage image =
        handleTile("skin/toolbar-handle-simple.png", separatorColourOf(option, widget), option->palette.color(QPalette::Light));
    if (image.isNull())
        return;
    if (arrangement == 2) {
        // Each copy takes its own width plus a 2-pixel gap: a 4-pixel image in 30 pixels gives 30
        // / 6 = 5 copies, and an area shorter than one copy with its gap gives none.
        const int count = area.width() / (image.width() + 2);
        for (int i = 0; i < count; ++i)
            painter->drawImage(area.left() + i * (image.width() + 2), area.top(), image);
    } else {
        const int count = area.height() / (image.height() + 2);
        for (int i = 0; i < count; ++i)
            painter->drawImage(area.left(), area.top() + i * (image.height() + 2), image);
    }
}

void VemraStyle::drawToolBar(const QStyleOptionToolBar* bar, QPainter* painter, const QWidget* widget) const
{
    const QString shape = shapeOf(widget);
    if (shape == QLatin1String("TopBar") || bar->lineWidth == 0)
        return;
    const QPalette& pal = bar->palette;
    if (shape == QLatin1String("ToolBar")) {
        const PainterStateGuard guard(painter, true);
        painter->setClipRect(bar->rect);
        QRect r = bar->rect;
        // Moves the sides that should not show outside the clip, as a stroke lies one pixel beyond
        // right() and bottom(). Left and right areas keep only the vertical dark lines; the top
        // area loses its top line and the bottom area its bottom one.
        switch (bar->toolBarArea) {
        case Qt::LeftToolBarArea:
        case Qt::RightToolBarArea:
            r.adjust(0, -1, -1, 0);
            break;
        case Qt::TopToolBarArea:
            r.adjust(0, -1, -1, -1);
            break;
        case Qt::BottomToolBarArea:
            r.adjust(0, 0, -1, 0);
            break;
        default:
            break;
        }
        painter->setPen(pal.color(QPalette::Dark));
        painter->drawRect(r);
        painter->setPen(pal.color(QPalette::Light));
        painter->drawRect(r.adjusted(1, 1, -1, -1));
        return;
    }
    const PainterStateGuard guard(painter, false);
    drawToolBarLines(painter, bar, separatorColourOf(bar, widget), pal.color(QPalette::Window).lighter(104));
}

void VemraStyle::drawComboBoxLabel(const QStyleOptionComboBox* combo, QPainter* painter, const QWidget* widget) const
{
    const PainterStateGuard guard(painter, false);
    QRect editRect = proxy()->subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget);
    painter->setClipRect(editRect);
    const bool enabled = combo->state & State_Enabled;
    if (!combo->currentIcon.isNull()) {
        const QPixmap pixmap =
            combo->currentIcon.pixmap(combo->iconSize, enabled ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        const QRect iconRect = alignedRect(combo->direction, Qt::AlignLeft | Qt::AlignVCenter,
                                           QSize(combo->iconSize.width() + 4, editRect.height()), editRect);
        if (combo->editable)
            painter->fillRect(iconRect, combo->palette.brush(QPalette::Base));
        proxy()->drawItemPixmap(painter, iconRect, Qt::AlignCenter, pixmap);
        const int shift = combo->iconSize.width() + 4;
        // translate moves the rectangle without narrowing it, so its far end sticks out by shift;
        // the clip set at the start cuts the text there. A 16-pixel icon shifts the text by 20
        // pixels, to the left in a mirrored layout.
        editRect.translate(combo->direction == Qt::RightToLeft ? -shift : shift, 0);
    }
    // In an editable box the line edit shows the text, so drawing it here as well would double it.
    if (!combo->currentText.isEmpty() && !combo->editable)
        proxy()->drawItemText(painter, editRect.adjusted(1, 0, -1, 0),
                              visualAlignment(combo->direction, Qt::AlignLeft | Qt::AlignVCenter), combo->palette,
                              enabled, combo->currentText);
}

void VemraStyle::drawShapedFrame(const QStyleOptionFrame* frame, QPainter* painter, const QWidget* widget) const
{
    int lineWidth = frame->lineWidth;
    int midLineWidth = frame->midLineWidth;
    // A widget can opt out of scaling with its IgnoreScale property. Otherwise both widths are
    // rounded to the nearest pixel: 1 stays 1 at scale 1.25 and becomes 2 at 1.5.
    if (!(widget && widget->property("IgnoreScale").toBool())) {
        lineWidth = qRound(lineWidth * scale);
        midLineWidth = qRound(midLineWidth * scale);
    }
    const QPalette& pal = frame->palette;
    const QRect& r = frame->rect;
    const QColor plain = pal.color(QPalette::Active, QPalette::Midlight);
    const bool sunken = frame->state & State_Sunken;
    // A frame neither sunken nor raised is plain and gets a single flat colour in place of
    // shading.
    const bool shaded = frame->state & (State_Sunken | State_Raised);
    switch (frame->frameShape) {
    case QFrame::Box:
        if (shaded)
            qDrawShadeRect(painter, r, pal, sunken, lineWidth, midLineWidth);
        else
            qDrawPlainRect(painter, r, plain, lineWidth);
        return;
    case QFrame::Panel:
        if (shaded)
            qDrawShadePanel(painter, r, pal, sunken, lineWidth);
        else
            qDrawPlainRect(painter, r, plain, lineWidth);
        return;
    case QFrame::WinPanel:
        if (shaded)
            qDrawWinPanel(painter, r, pal, sunken);
        else
            qDrawPlainRect(painter, r, plain, lineWidth);
        return;
    case QFrame::StyledPanel:
        // The widget's own style is asked, which may be another than this one, such as one set on
        // the widget or through a style sheet.
        if (widget)
            widget->style()->drawPrimitive(PE_Frame, frame, painter, widget);
        else
            proxy()->drawPrimitive(PE_Frame, frame, painter, widget);
        return;
    case QFrame::HLine:
    case QFrame::VLine: {
        const bool horizontal = frame->frameShape == QFrame::HLine;
        // The line runs through the middle of the rectangle: 100 by 3 at 0, 0 gives y 1 from x 0
        // to x 100.
        const QPoint from = horizontal ? QPoint(r.left(), r.top() + r.height() / 2) : QPoint(r.left() + r.width() / 2, r.top());
        const QPoint to = horizontal ? QPoint(r.right() + 1, r.top() + r.height() / 2)
                                     : QPoint(r.left() + r.width() / 2, r.bottom() + 1);
        if (shaded) {
            qDrawShadeLine(painter, from, to, pal, sunken, lineWidth, midLineWidth);
        } else {
            const PainterStateGuard guard(painter, false);
            // A lineWidth of 0 still shows, as Qt draws a pen of width 0 one pixel wide.
            painter->setPen(QPen(plain, lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter->drawLine(from, to);
        }
        return;
    }
    default:
        return;
    }
}

} // namespace Vemra::Style
