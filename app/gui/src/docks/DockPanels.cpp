/*
 * Keeps a group of panels behind one tab bar and shows the content of one at a time below a
 * header. The layout holds two lists: the registered panels in order, and those on show, whose
 * indexes match the tabs and are what current refers to. Panels register when built, and their
 * setVisible() moves them in and out of the shown list; tab bar signals come back to the layout to
 * switch content. Dropping a floating dock on a group moves its panels there. A header blink runs
 * beside this and reaches painting through colour.
 */
#include "gui/docks/DockPanels.h"

#include "gui/docks/TabBar.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace Vemra::GUI {

namespace {

// The layout's first items are the tab bar and the four buttons; panel contents follow. It must
// match the number of header widgets the constructor inserts.
constexpr int kHeaderItems = 5;

LineDock* lineDockOf(const QWidget* widget)
{
    // Starts at the parent and returns the nearest line dock, or null for a group outside one.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* line = qobject_cast<LineDock*>(w))
            return line;
    return nullptr;
}

bool anyClaims(const std::vector<DockPanel*>& panels)
{
    return std::any_of(panels.begin(), panels.end(), [](const DockPanel* p) { return p->claimsLine(); });
}

// A group without marked panels of its own stays hidden while another group of its line
// dock shows a claiming panel.
bool groupMayShow(const DockPanelGroup* group)
{
    const auto& own = group->groupLayout()->panels();
    // The group's own panels count even while hidden, whereas other groups are judged below by the
    // panels they have on show.
    if (std::any_of(own.begin(), own.end(), [](const DockPanel* p) { return p->claimsLine() || p->sharesLine(); }))
        return true;
    const LineDock* line = lineDockOf(group);
    if (!line)
        return true;
    for (const DockPanelGroup* other : line->findChildren<DockPanelGroup*>())
        if (other != group && anyClaims(other->groupLayout()->shownPanels()))
            return false;
    return true;
}

} // namespace

// headerButton() reads the group member, so group has to be initialised before the buttons are.
DockPanelGroupLayout::DockPanelGroupLayout(DockPanelGroup* group)
    : ItemListLayout(group),
      group(group),
      tabs(new TabBar(group)),
      pin(headerButton(QStringLiteral("DockPinButton"), QStyle::SP_DialogApplyButton, true)),
      menu(headerButton(QStringLiteral("DockMenuButton"), QStyle::SP_TitleBarMenuButton, false)),
      minimize(headerButton(QStringLiteral("DockMinimizeButton"), QStyle::SP_TitleBarShadeButton, true)),
      close(headerButton(QStringLiteral("DockCloseButton"), QStyle::SP_TitleBarCloseButton, false))
{
    setContentsMargins(0, 0, 0, 0);
    tabs->setDrawBase(false);
    tabs->setDragableTabs(true);
    tabs->setTabsClosable(false);
    for (QWidget* header : {static_cast<QWidget*>(tabs), static_cast<QWidget*>(pin), static_cast<QWidget*>(menu),
                            static_cast<QWidget*>(minimize), static_cast<QWidget*>(close)})
        insertItem(count(), new QWidgetItem(header));
    // Runs before the signals are connected, with no panel shown yet, so the tab bar starts
    // hidden.
    applyTabBarRules();
    connect(tabs, &QTabBar::currentChanged, this, &DockPanelGroupLayout::currentTabChanged);
    connect(tabs, &QTabBar::tabMoved, this, &DockPanelGroupLayout::tabMoved);
    connect(tabs, &QTabBar::tabCloseRequested, this, &DockPanelGroupLayout::onCloseTab);
    connect(close, &QToolButton::clicked, this, &DockPanelGroupLayout::buttonCloseClick);
    connect(minimize, &QToolButton::toggled, this, &DockPanelGroupLayout::buttonMinimizeClick);
    connect(menu, &QToolButton::clicked, this, &DockPanelGroupLayout::buttonMenuClick);
    connect(pin, &QToolButton::toggled, this, &DockPanelGroupLayout::buttonPinnedClick);
}

QToolButton* DockPanelGroupLayout::headerButton(const QString& name, QStyle::StandardPixmap icon, bool checkable)
{
    auto* button = new QToolButton(group);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    button->setIcon(group->style()->standardIcon(icon, nullptr, button));
    return button;
}

void DockPanelGroupLayout::registerPanel(DockPanel* panel)
{
    all.push_back(panel);
    if (QWidget* content = panel->content()) {
        // Contents are appended behind the header items and stay hidden until their tab becomes
        // current. A panel without content is registered too, but addPanel() will refuse to show
        // it.
        insertItem(count(), new QWidgetItem(content));
        content->hide();
    }
}

void DockPanelGroupLayout::unregisterPanel(DockPanel* panel)
{
    // Goes first, so that the tab and the current index are settled while the panel is still
    // registered.
    removePanel(panel);
    all.erase(std::remove(all.begin(), all.end(), panel), all.end());
    // Skips the header items. Deleting the QWidgetItem frees the layout's entry and leaves the
    // content widget alive.
    for (auto it = items.begin() + kHeaderItems; it != items.end(); ++it) {
        if ((*it)->widget() == panel->content()) {
            delete *it;
            items.erase(it);
            break;
        }
    }
    invalidate();
}

DockPanel* DockPanelGroupLayout::currentPanel() const
{
    // A current of -1 means that no panel is on show.
    return current >= 0 ? shown[current] : nullptr;
}

QWidget* DockPanelGroupLayout::currentContent() const
{
    const DockPanel* panel = currentPanel();
    return panel ? panel->content() : nullptr;
}

void DockPanelGroupLayout::applyTabBarRules()
{
    // A single panel needs no tabs: with none or one shown the bar is hidden, and from two on it
    // appears.
    tabs->setAttribute(Qt::WA_TransparentForMouseEvents, shown.size() == 1);
    tabs->setVisible(shown.size() >= 2);
}

void DockPanelGroupLayout::addPanel(DockPanel* panel)
{
    // Keeps contentless panels out of the shown list, which is why other methods can use a shown
    // panel's content() without a null check. Adding a panel twice does nothing.
    if (!panel->content() || std::find(shown.begin(), shown.end(), panel) != shown.end())
        return;
    const auto order = std::find(all.begin(), all.end(), panel);
    // The new place is the number of shown panels registered before this one. With A, B, C, D
    // registered and A, D shown, adding C gives 1, so the tabs read A, C, D.
    const int pos = int(std::count_if(all.begin(), order, [this](const DockPanel* p) {
        return std::find(shown.begin(), shown.end(), p) != shown.end();
    }));
    shown.insert(shown.begin() + pos, panel);
    {
        // The first tab inserted becomes current and would signal that at once; blocking it leaves
        // the choice to the code below, after current is adjusted.
        const QSignalBlocker blocker(tabs);
        tabs->insertTab(pos, panel->icon(), panel->action()->text());
    }
    // An insertion at or before the current tab pushes it one place right, so the index has to
    // follow.
    if (current >= 0 && pos <= current)
        ++current;
    applyTabBarRules();
    if (current < 0)
        currentTabChanged(pos);
    if (groupMayShow(group))
        group->show();
    // The line dock is shown even when groupMayShow() keeps this group itself hidden.
    if (LineDock* line = lineDockOf(group))
        line->show();
    if (panel->claimsLine())
        emit group->forcePushing();
    emit group->scrollGroup();
    invalidate();
}

void DockPanelGroupLayout::removePanel(DockPanel* panel)
{
    const auto found = std::find(shown.begin(), shown.end(), panel);
    if (found == shown.end())
        return;
    const int pos = int(found - shown.begin());
    // The list shrinks before the tab is removed, so the index the tab bar then reports already
    // fits it.
    shown.erase(found);
    if (pos == current) {
        panel->content()->hide();
        // Clearing current makes currentTabChanged() treat the tab bar's next choice as a fresh
        // one. With A, B, C shown and A removed while C is current, the other branch lowers 2 to
        // 1, which is still C.
        current = -1;
    } else if (pos < current) {
        --current;
    }
    // The tab bar picks the next current tab and reports it.
    tabs->removeTab(pos);
    applyTabBarRules();
    if (shown.empty())
        group->hide();
    invalidate();
}

int DockPanelGroupLayout::headerHeight() const
{
    // isVisibleTo() answers for the tab bar itself, so the height is right even while the group is
    // hidden.
    int height = tabs->isVisibleTo(group) ? tabs->sizeHint().height() : 0;
    for (const QToolButton* button : {pin, menu, minimize, close})
        height = std::max(height, button->sizeHint().height());
    return height;
}

QSize DockPanelGroupLayout::sizeHint() const
{
    int buttons = 0;
    for (const QToolButton* button : {pin, menu, minimize, close})
        buttons += button->sizeHint().width();
    const QWidget* content = currentContent();
    const bool open = content && !minimize->isChecked();
    const QSize body = open ? content->sizeHint() : QSize(0, 0);
    const int tabsWidth = tabs->isVisibleTo(group) ? tabs->sizeHint().width() : 0;
    // With tabs 120 wide, buttons 80 in total, a header 24 high and a body of 150 by 100, the hint
    // is 200 by 124. Minimised, the body counts as empty and 200 by 24 remains.
    return {std::max(tabsWidth + buttons, body.width()), headerHeight() + body.height()};
}

QSize DockPanelGroupLayout::minimumSize() const
{
    int buttons = 0;
    for (const QToolButton* button : {pin, menu, minimize, close})
        buttons += button->sizeHint().width();
    const QWidget* content = currentContent();
    const QSize body = content && !minimize->isChecked() ? content->minimumSizeHint().expandedTo(content->minimumSize())
                                                         : QSize(0, 0);
    // The tabs are left out of the width here; setGeometry() squeezes them into what the buttons
    // leave over.
    return {std::max(buttons, body.width()), headerHeight() + body.height()};
}

QSize DockPanelGroupLayout::maximumSize() const
{
    // A minimised group may not grow taller than its header.
    return {QWIDGETSIZE_MAX, minimize->isChecked() ? headerHeight() : QWIDGETSIZE_MAX};
}

void DockPanelGroupLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int header = headerHeight();
    // QRect::right() is the last pixel inside, so 1 is added to get the outer edge. Buttons are
    // placed from there to the left: in a rectangle 200 wide starting at 0, a close button 20 wide
    // sits at 180.
    int right = rect.right() + 1;
    for (QToolButton* button : {close, minimize, menu, pin}) {
        const QSize size = button->sizeHint();
        right -= size.width();
        button->setGeometry(right, rect.top() + (header - size.height()) / 2, size.width(), size.height());
    }
    // The tab bar takes what is left of the buttons, and never a negative width in a narrow group.
    tabs->setGeometry(rect.left(), rect.top(), std::max(0, right - rect.left()), header);
    if (QWidget* content = currentContent())
        content->setGeometry(rect.left(), rect.top() + header, rect.width(), std::max(0, rect.height() - header));
}

// Reached both from the tab bar's signal and directly from addPanel(). An index outside the list,
// such as the -1 Qt reports for an empty bar, is ignored.
void DockPanelGroupLayout::currentTabChanged(int visibleIndex)
{
    if (visibleIndex < 0 || visibleIndex >= int(shown.size()))
        return;
    DockPanel* panel = shown[visibleIndex];
    // A tab that merely changed its index, as when an earlier one is removed, needs no switch.
    if (panel->content() == currentContent())
        return;
    if (QWidget* old = currentContent()) {
        old->clearFocus();
        old->hide();
    }
    current = visibleIndex;
    {
        // Called from addPanel(), this may have to move the tab bar; the blocker stops that from
        // re-entering this method.
        const QSignalBlocker blocker(tabs);
        tabs->setCurrentIndex(visibleIndex);
    }
    {
        // The button merely mirrors the new panel's flag here, so its toggled signal must not
        // reach buttonPinnedClick().
        const QSignalBlocker blocker(pin);
        pin->setChecked(panel->isPinned());
    }
    // In a minimised group the new content becomes current but stays hidden until the group is
    // opened again.
    panel->content()->setVisible(!minimize->isChecked());
    invalidate();
    emit currentChanged(visibleIndex);
}

void DockPanelGroupLayout::tabMoved(int from, int to)
{
    if (from < 0 || to < 0 || from >= int(shown.size()) || to >= int(shown.size()))
        return;
    DockPanel* moved = shown[from];
    shown.erase(shown.begin() + from);
    shown.insert(shown.begin() + to, moved);
    // The shown panels keep their places in the group's order, taking the tab bar's sequence.
    auto next = shown.begin();
    // Hidden panels keep their slots. With A, X, B, C registered and X hidden, dragging A behind C
    // makes the shown order B, C, A and the registered order B, X, C, A.
    for (DockPanel*& panel : all)
        if (std::find(shown.begin(), shown.end(), panel) != shown.end())
            panel = *next++;
    // The same panel stays current; just its index may have changed, and the tab bar already knows
    // the new one.
    current = tabs->currentIndex();
}

void DockPanelGroupLayout::onCloseTab(int visibleIndex)
{
    // Closing goes through the panel, so that its flag and action follow and hidden_by_close() is
    // emitted.
    if (visibleIndex >= 0 && visibleIndex < int(shown.size()))
        shown[visibleIndex]->hide_by_close();
}

void DockPanelGroupLayout::buttonCloseClick()
{
    if (DockPanel* panel = currentPanel())
        panel->hide_by_close();
}

void DockPanelGroupLayout::buttonMinimizeClick(bool checked)
{
    if (shown.empty())
        return;
    if (QWidget* content = currentContent())
        content->setVisible(!checked);
    // The button has already changed state when toggled arrives, so maximumSize() returns the new
    // limit: header height when minimised, no practical limit when opened.
    group->setMaximumSize(maximumSize());
    invalidate();
}

void DockPanelGroupLayout::buttonMenuClick()
{
    const DockPanel* panel = currentPanel();
    QMenu* panelMenu = panel ? panel->menu() : nullptr;
    if (!panelMenu)
        return;
    // Sizes the menu before it is shown, as the clamping below needs its real width and height.
    panelMenu->resize(panelMenu->sizeHint());
    QPoint at = menu->mapToGlobal(QPoint(0, menu->height()));
    const QScreen* screen = QGuiApplication::screenAt(at);
    // A point outside the screens yields no screen, and the primary one is used instead.
    const QRect available = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    // Pulls the menu back inside the screen: with a right edge of 1919 and a menu 200 wide, an x
    // of 1800 becomes 1720.
    at.setX(std::min(at.x(), available.right() + 1 - panelMenu->width()));
    at.setY(std::min(at.y(), available.bottom() + 1 - panelMenu->height()));
    panelMenu->popup(at);
}

void DockPanelGroupLayout::buttonPinnedClick(bool checked)
{
    // The flag lives in the panel, so each tab keeps its own pin state when the user switches.
    if (DockPanel* panel = currentPanel())
        panel->setPinned(checked);
    invalidate();
}

DockPanelGroup::DockPanelGroup(QWidget* parent) : BaseDock(parent), panelLayout(new DockPanelGroupLayout(this))
{
    connect(panelLayout, &DockPanelGroupLayout::currentChanged, this, &DockPanelGroup::currentChanged);
}

DockPanelGroup::~DockPanelGroup()
{
    On_BlickColorFinished();
    // Works on a copy, because deleting a panel makes it unregister and so changes the layout's
    // list. The panels are deleted here, while the layout they call back into still exists.
    const std::vector<DockPanel*> panels = panelLayout->panels();
    for (DockPanel* panel : panels)
        delete panel;
}

void DockPanelGroup::blinkHeader(const QColor& value, int loops)
{
    // Ends a blink that is still running, so at most one animation drives the colour.
    On_BlickColorFinished();
    blink = makeBlinkAnimation(value, loops, this);
    connect(blink, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { On_BlickColorChanged(v.value<QColor>()); });
    connect(blink, &QVariantAnimation::finished, this, &DockPanelGroup::On_BlickColorFinished);
    blink->start();
}

bool DockPanelGroup::acceptsAreas(fDockArea areas) const
{
    return areas & CentreDockArea;
}

fDockType DockPanelGroup::dockTypes() const
{
    return PanelGroupKind;
}

std::shared_ptr<PDockOptions> DockPanelGroup::dropZoneAt(const QPoint& cursor, fDockArea areas, FloatingDock*)
{
    // The cursor comes in global coordinates, the rectangle in the group's own. A null result
    // means the dock cannot be dropped here; otherwise the whole group is the target.
    if (!acceptsAreas(areas) || !rect().contains(mapFromGlobal(cursor)))
        return {};
    auto zone = std::make_shared<PDockOptions>();
    zone->rect = rect();
    zone->area = CentreDockArea;
    return zone;
}

void DockPanelGroup::takeDock(FloatingDock* dragged, const PDockOptions&)
{
    for (DockPanelGroup* source : dragged->findChildren<DockPanelGroup*>()) {
        // A copy again, since moveTo() takes the panel out of the source's list during the loop.
        const std::vector<DockPanel*> panels = source->groupLayout()->panels();
        for (DockPanel* panel : panels)
            panel->moveTo(this);
    }
    // The emptied floating dock is hidden here, not deleted.
    dragged->hide();
}

void DockPanelGroup::On_BlickColorChanged(QColor value)
{
    if (!isVisible())
        return;
    colour = value;
    // Limits repainting to the strip that paintEvent() tints. Both corners are inclusive: a width
    // of 200 and a tab bar hint of 24 give (1, 1) to (198, 22), leaving a one-pixel border.
    if (layout() == panelLayout)
        update(QRect(QPoint(1, 1), QPoint(width() - 2, panelLayout->headerTabs()->sizeHint().height() - 2)));
    else
        update();
}

void DockPanelGroup::On_BlickColorFinished()
{
    if (!blink)
        return;
    QVariantAnimation* ended = blink;
    // Cleared first, so a repeated call returns at once. This can run from the animation's own
    // finished signal, so the object is released with deleteLater() instead of being deleted
    // directly.
    blink = nullptr;
    colour = QColor();
    ended->disconnect(this);
    ended->deleteLater();
    if (sender() != ended)
        update();
}

void DockPanelGroup::paintEvent(QPaintEvent* event)
{
    BaseDock::paintEvent(event);
    // An invalid colour means that no blink is running.
    if (!colour.isValid() || colour.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(1, 1), QPoint(width() - 2, panelLayout->headerTabs()->sizeHint().height() - 2)),
                     colour);
}

DockPanel::DockPanel(const QString& title, QWidget* content, DockPanelGroup* group, const QIcon& icon, QMenu* menu)
    : QObject(group), widget(content), panelMenu(menu), panelIcon(icon), owner(group), toggle(new QAction(icon, title, this))
{
    toggle->setCheckable(true);
    // Checking the action shows or hides the panel; its text and the panel's icon are also what
    // addPanel() puts on the tab.
    connect(toggle, &QAction::toggled, this, &DockPanel::setVisible);
    owner->groupLayout()->registerPanel(this);
}

DockPanel::~DockPanel()
{
    owner->groupLayout()->unregisterPanel(this);
}

void DockPanel::moveTo(DockPanelGroup* group)
{
    if (group == owner)
        return;
    // Remembered now, because hiding the panel clears the flag.
    const bool wasVisible = visible;
    setVisible(false);
    // The panel has to leave the old group before owner changes, since hiding and unregistering
    // both go through owner. After registering with the new group it is shown again if it was
    // visible before.
    owner->groupLayout()->unregisterPanel(this);
    owner = group;
    setParent(group);
    group->groupLayout()->registerPanel(this);
    if (wasVisible)
        setVisible(true);
}

void DockPanel::show()
{
    setVisible(true);
}

void DockPanel::hide()
{
    setVisible(false);
}

void DockPanel::hide_by_close()
{
    setVisible(false);
    // Emitted after the panel is hidden, and not by plain hide(), so listeners can tell a close by
    // the user from other hiding.
    emit hidden_by_close();
}

void DockPanel::setVisible(bool on)
{
    const auto& shownPanels = owner->groupLayout()->shownPanels();
    const bool inGroup = std::find(shownPanels.begin(), shownPanels.end(), this) != shownPanels.end();
    // Both the flag and the membership in the shown list must agree with the request before it is
    // skipped; if they differ, the rest brings them together.
    if (on == visible && inGroup == on)
        return;
    visible = on;
    {
        // Without the blocker, setChecked() would emit toggled and call this method again.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(on);
    }
    if (!on) {
        // Hiding a panel also stops a header blink in its group.
        owner->On_BlickColorFinished();
        owner->groupLayout()->removePanel(this);
    } else if (widget) {
        owner->groupLayout()->addPanel(this);
    }
}

void DockPanel::setPinned(bool on)
{
    pinned = on;
}

} // namespace Vemra::GUI
