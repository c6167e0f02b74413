/*
 * Lets floating docks be dragged onto other docks and merged into them. A BaseDock is registered
 * with the DockList singleton for its whole life. While a FloatingDock is dragged, each mouse move
 * makes DockList choose one target and store its drop zone, which the target's indicator paints;
 * on release the target pulls the widgets over, using the stored index. LineDockLayout stacks
 * widgets in a column and scrolls it by turning the bar's value into an offset for the next layout
 * pass. DockList finds the dragged dock through sender(), so its slots must be reached by signal.
 */
#include "gui/docks/Docks.h"

#include "gui/docks/DockPanels.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace Vemra::GUI {

namespace {

constexpr int kQWidgetSizeMax = QWIDGETSIZE_MAX;
// Height of the strip that marks a gap of a line dock as a drop zone.
constexpr int kGapZoneHeight = 6;

// Line and floating docks first, then panel groups, then the rest.
int searchRank(const BaseDock* dock)
{
    // FloatingDock derives from LineDock, so this cast matches it too. The search stops at the
    // first dock that offers a zone, so the lower rank wins where docks overlap.
    if (qobject_cast<const LineDock*>(dock))
        return 1;
    if (qobject_cast<const DockPanelGroup*>(dock))
        return 10;
    return 100;
}

// The dragged dock must not drop into itself or into a dock inside it.
bool liesInside(const QWidget* candidate, const QWidget* dragged)
{
    for (const QWidget* w = candidate; w; w = w->parentWidget()) {
        // Tested before the window check, because the dragged dock is itself a window and a
        // candidate inside it must still be recognised.
        if (w == dragged)
            return true;
        if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w))
            return false;
    }
    return false;
}

} // namespace

DockZoneIndicator::DockZoneIndicator(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DockZoneIndicator::showZone(const QRect& zone)
{
    setGeometry(zone);
    local = QRect(QPoint(0, 0), zone.size());
    if (local.isValid()) {
        show();
        raise();
        update();
    }
}

void DockZoneIndicator::hideZone()
{
    setVisible(false);
    setGeometry(QRect());
    local = QRect();
    update();
}

void DockZoneIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlpha(96);
    painter.fillRect(local, fill);
    painter.setPen(palette().color(QPalette::Highlight));
    // drawRect with a one pixel pen covers one pixel more than the rectangle on each axis, so a
    // 100 by 6 zone is outlined as 99 by 5 to stay inside the widget.
    painter.drawRect(local.adjusted(0, 0, -1, -1));
}

BaseDock::BaseDock(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), indicator(new DockZoneIndicator(this))
{
    DockList::instance().add(this);
}

BaseDock::~BaseDock()
{
    DockList::instance().remove(this);
}

LineDockLayout::LineDockLayout(QWidget* parent) : ItemListLayout(parent), bar(new QScrollBar(Qt::Vertical, parent))
{
    bar->setObjectName(QStringLiteral("LineDockScrollBar"));
    bar->hide();
    connect(bar, &QScrollBar::valueChanged, this, &LineDockLayout::onValueChanged);
    connect(bar, &QScrollBar::rangeChanged, this, &LineDockLayout::onShowScrollBar);
    connect(this, &LineDockLayout::scrollToWidget, this, &LineDockLayout::onScrollToWidget);
}

void LineDockLayout::insertWidget(int index, QWidget* widget)
{
    insertItem(index < 0 ? count() : index, new QWidgetItem(widget));
    if (auto* group = qobject_cast<DockPanelGroup*>(widget)) {
        connect(group, &DockPanelGroup::scrollGroup, this, &LineDockLayout::onScrollGroup, Qt::UniqueConnection);
        connect(group, &DockPanelGroup::currentChanged, this, &LineDockLayout::onChildGroupTabChanged,
                Qt::UniqueConnection);
    }
}

// Spacing counts only between shown items: heights 100, 50 and 30 with a spacing of 4 give 180 + 2
// * 4 = 188. setGeometry must step by the same rule, or the scroll range would not match.
int LineDockLayout::contentHeight() const
{
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        height += item->sizeHint().height();
        ++shown;
    }
    return height + std::max(0, shown - 1) * spacing();
}

QSize LineDockLayout::sizeHint() const
{
    int width = 0;
    for (const QLayoutItem* item : items)
        if (!item->isEmpty())
            width = std::max(width, item->sizeHint().width());
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), contentHeight() + m.top() + m.bottom()};
}

QSize LineDockLayout::minimumSize() const
{
    // The column scrolls, so its height may shrink to its widest item's minimum.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        // Takes the largest single minimum on each axis, not a sum. Items of 120x40 and 90x60 with
        // a bar 16 wide and no margins give 136x60; the bar's width is reserved even while it is
        // hidden.
        width = std::max(width, item->minimumSize().width());
        height = std::max(height, item->minimumSize().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right() + bar->sizeHint().width(), height + m.top() + m.bottom()};
}

QSize LineDockLayout::maximumSize() const
{
    return {kQWidgetSizeMax, kQWidgetSizeMax};
}

void LineDockLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const int content = contentHeight();
    const bool scrolls = content > area.height();
    const int barWidth = scrolls ? bar->sizeHint().width() : 0;
    {
        // A new range can also clamp the value, and either signal would invalidate the layout from
        // inside its own pass. As onValueChanged is therefore not run, offset is read back from
        // the bar below.
        const QSignalBlocker blocker(bar);
        // Content of 500 in an area of 300 gives a range of 0 to 200; at 200 the column starts 200
        // above the area and ends at its bottom edge.
        bar->setRange(0, std::max(0, content - area.height()));
        bar->setPageStep(area.height());
        bar->setSingleStep(16);
    }
    offset = -bar->value();
    bar->setGeometry(area.right() - barWidth + 1, area.top(), barWidth, area.height());
    bar->setVisible(scrolls);
    int y = area.top() + offset;
    for (QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        const int height = item->sizeHint().height();
        item->setGeometry(QRect(area.left(), y, area.width() - barWidth, height));
        y += height + spacing();
    }
    // Runs after the items are placed, since the scroll is worked out from their geometry. The
    // target is cleared first so that the layout pass caused by a new bar value does not scroll
    // again.
    if (scrollTarget) {
        const QPointer<QWidget> target = std::exchange(scrollTarget, nullptr);
        onScrollToWidget(target);
    }
}

void LineDockLayout::invalidate()
{
    QLayout::invalidate();
    emit FloatingDockAdjustSize();
}

void LineDockLayout::onValueChanged(int value)
{
    offset = -value;
    invalidate();
}

void LineDockLayout::onShowScrollBar()
{
    invalidate();
}

void LineDockLayout::onChildGroupTabChanged(int)
{
    if (auto* widget = qobject_cast<QWidget*>(sender()))
        onScrollToWidget(widget);
}

void LineDockLayout::onScrollToWidget(const QWidget* widget)
{
    for (QLayoutItem* item : items) {
        QWidget* holder = item->widget();
        if (!holder || item->isEmpty() || !(holder == widget || holder->isAncestorOf(widget)))
            continue;
        const QRect placed = widget == holder ? holder->geometry()
                                               : QRect(widget->mapTo(holder, QPoint(0, 0)) + holder->pos(), widget->size());
        // Undoes the scroll to get content coordinates. With the bar at 100 and a page of 300, a
        // widget at 420 to 500 ends below 400, so the bar moves to 500 - 300 = 200; one at 150 to
        // 230 is in view and nothing moves.
        const int top = placed.top() - contentsRect().top() - offset;
        const int bottom = top + placed.height();
        const int page = bar->pageStep();
        int value = bar->value();
        if (placed.height() > page)
            value = top;
        else if (top < value)
            value = top;
        else if (bottom > value + page)
            value = bottom - page;
        bar->setValue(value);
        return;
    }
}

void LineDockLayout::onScrollGroup()
{
    auto* group = qobject_cast<DockPanelGroup*>(sender());
    if (!bar->isVisible() || !group)
        return;
    for (QLayoutItem* item : items) {
        QWidget* holder = item->widget();
        if (holder && !item->isEmpty() && (holder == group || holder->isAncestorOf(group))) {
            scrollTarget = holder;
            invalidate();
            return;
        }
    }
}

LineDock::LineDock(QWidget* parent, Qt::WindowFlags flags) : BaseDock(parent, flags), layoutOfLine(new LineDockLayout(this))
{
    layoutOfLine->setContentsMargins(0, 0, 0, 0);
}

QList<QWidget*> LineDock::dockedWidgets() const
{
    QList<QWidget*> widgets;
    for (int i = 0; i < layoutOfLine->count(); ++i) {
        QLayoutItem* item = layoutOfLine->itemAt(i);
        if (item->widget() && !item->widget()->isHidden())
            widgets.append(item->widget());
    }
    return widgets;
}

bool LineDock::acceptsAreas(fDockArea areas) const
{
    return areas & (TopDockArea | BottomDockArea);
}

fDockType LineDock::dockTypes() const
{
    return LineDockKind;
}

std::shared_ptr<PDockOptions> LineDock::dropZoneAt(const QPoint& cursor, fDockArea areas, FloatingDock*)
{
    const QPoint local = mapFromGlobal(cursor);
    if (!rect().contains(local) || !acceptsAreas(areas))
        return {};
    const QList<QWidget*> widgets = dockedWidgets();
    // Finds the first widget whose middle is not above the cursor. With middles at 50 and 150, a
    // cursor at 120 gives index 1, the gap above the second widget, and one at 160 gives the end
    // of the line.
    int index = 0;
    while (index < widgets.size() && widgets[index]->geometry().center().y() < local.y())
        ++index;
    const int gap = widgets.isEmpty()              ? local.y()
                    : index == 0                   ? widgets.front()->geometry().top()
                    : index == widgets.size()      ? widgets.back()->geometry().bottom() + 1
                                                   : widgets[index]->geometry().top();
    auto zone = std::make_shared<PDockOptions>();
    zone->rect = QRect(0, gap - kGapZoneHeight / 2, width(), kGapZoneHeight).intersected(rect());
    zone->area = local.y() < height() / 2 ? TopDockArea : BottomDockArea;
    // The list skips hidden widgets, so its index is translated to the layout's own. Past the last
    // widget value() yields null, no widget matches, and the resulting -1 makes insertWidget
    // append.
    zone->index = layoutOfLine->indexOf(widgets.value(index));
    return zone;
}

void LineDock::takeDock(FloatingDock* dragged, const PDockOptions& zone)
{
    int index = zone.index;
    // The loop runs over a separate list, so removing items from the layout does not disturb it.
    // Inserting gives the widget a new parent, and Qt hides a widget when its parent changes,
    // hence the show().
    for (QWidget* widget : dragged->dockedWidgets()) {
        dragged->lineLayout()->removeWidget(widget);
        layoutOfLine->insertWidget(index, widget);
        widget->show();
        // Keeps the dragged order: two widgets dropped at 2 end up at 2 and 3. An index of -1
        // stays put, so each one is appended in turn.
        if (index >= 0)
            ++index;
    }
    dragged->hide();
}

FloatingDock::FloatingDock(QWidget* parent) : LineDock(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    connect(this, &FloatingDock::showDockZone, &DockList::instance(), &DockList::updateDockZone);
    connect(this, &FloatingDock::takeMe, &DockList::instance(), &DockList::comeToMe);
    // Queued because invalidate() emits this while the layout is still being changed; the resize
    // waits for the event loop.
    connect(lineLayout(), &LineDockLayout::FloatingDockAdjustSize, this, &FloatingDock::adjustSize, Qt::QueuedConnection);
}

fDockType FloatingDock::dockTypes() const
{
    return FloatingDockKind;
}

void FloatingDock::adjustSize()
{
    if (!isVisible())
        return;
    const QMargins m = contentsMargins();
    const QSize margins(m.left() + m.right(), m.top() + m.bottom());
    const QSize minimum = (lineLayout()->minimumSize() + margins).boundedTo(QSize(kQWidgetSizeMax, kQWidgetSizeMax));
    // The minimum is folded in so that the upper bound never falls below the lower one, which
    // std::clamp requires.
    const QSize maximum =
        minimum.expandedTo(lineLayout()->maximumSize() + margins).boundedTo(QSize(kQWidgetSizeMax, kQWidgetSizeMax));
    setMinimumSize(minimum);
    setMaximumSize(maximum);
    const QScreen* screen = QGuiApplication::screenAt(pos());
    const int screenHeight = (screen ? screen : QGuiApplication::primaryScreen())->geometry().height();
    // The dock follows its content up to nine tenths of the screen: at a screen height of 1080, a
    // hint of 1500 becomes 972 and the column scrolls. The clamp comes last, so a larger minimum
    // still wins.
    const int height = std::min(screenHeight * 9 / 10, lineLayout()->sizeHint().height() + margins.height());
    resize(std::clamp(width(), minimum.width(), maximum.width()), std::clamp(height, minimum.height(), maximum.height()));
}

void FloatingDock::onParentStateChanged(Qt::WindowStates states)
{
    bool hasContent = false;
    // A widget item is empty when its widget was itself hidden, not when this dock is, so the dock
    // can reappear once the parent is restored.
    for (int i = 0; i < lineLayout()->count(); ++i)
        hasContent = hasContent || !lineLayout()->itemAt(i)->isEmpty();
    setVisible(!(states & Qt::WindowMinimized) && hasContent);
}

void FloatingDock::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        LineDock::mousePressEvent(event);
        return;
    }
    dragging = true;
    grabOffset = event->globalPos() - pos();
}

void FloatingDock::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging) {
        LineDock::mouseMoveEvent(event);
        return;
    }
    move(event->globalPos() - grabOffset);
    emit showDockZone(event->globalPos(), LineDockKind | PanelGroupKind, TopDockArea | BottomDockArea | CentreDockArea);
}

void FloatingDock::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging || event->button() != Qt::LeftButton) {
        LineDock::mouseReleaseEvent(event);
        return;
    }
    dragging = false;
    emit takeMe();
}

DockList& DockList::instance()
{
    static DockList list;
    return list;
}

void DockList::add(BaseDock* dock)
{
    registered.push_back(dock);
}

void DockList::remove(BaseDock* dock)
{
    registered.erase(std::remove(registered.begin(), registered.end(), dock), registered.end());
    // The pending zone holds a raw pointer to its dock, so a dock destroyed during a drag takes
    // the zone with it and a later release finds nothing to do.
    if (zone && zone->first == dock)
        zone.reset();
}

void DockList::hideCurrentZone()
{
    if (zone)
        zone->first->zoneIndicator()->hideZone();
    zone.reset();
}

void DockList::updateDockZone(QPoint cusorPos, fDockType dockType, fDockArea areas)
{
    auto* dragged = qobject_cast<FloatingDock*>(sender());
    hideCurrentZone();
    // Sorting a copy leaves the registration order intact, and the stable sort uses that order
    // among docks of equal rank.
    std::vector<BaseDock*> candidates = registered;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const BaseDock* a, const BaseDock* b) { return searchRank(a) < searchRank(b); });
    for (BaseDock* candidate : candidates) {
        if (!candidate->acceptsAreas(areas) || !(candidate->dockTypes() & dockType) ||
            candidate->window()->isMinimized() || (dragged && liesInside(candidate, dragged)))
            continue;
        if (const auto found = candidate->dropZoneAt(cusorPos, areas, dragged)) {
            zone = std::make_shared<std::pair<BaseDock*, PDockOptions>>(candidate, *found);
            candidate->zoneIndicator()->showZone(found->rect);
            return;
        }
    }
}

void DockList::comeToMe()
{
    // Without a zone under the cursor the dock stays where it was let go. The zone is cleared
    // either way, so one drag cannot affect the next.
    if (zone) {
        if (auto* dragged = qobject_cast<FloatingDock*>(sender()))
            zone->first->takeDock(dragged, zone->second);
        zone->first->zoneIndicator()->hideZone();
    }
    zone.reset();
}

} // namespace Vemra::GUI
