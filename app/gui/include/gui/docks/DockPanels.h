#pragma once
// Dock panels and the tabbed groups that show them: a group shows one panel at a time under
// a header of tabs (one per shown panel) and buttons to pin, minimise, open the panel's
// menu and close it. GUI thread only.

#include "gui/docks/Docks.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVariantAnimation>

namespace Vemra::GUI {

class DockPanel;
class DockPanelGroup;
class TabBar;

class DockPanelGroupLayout : public ItemListLayout {
    Q_OBJECT
public:
    explicit DockPanelGroupLayout(DockPanelGroup* group);

    // Adds the panel at the end of the group's panel order (hidden until it shows).
    void registerPanel(DockPanel* panel);
    // Leaves the group's panel order.
    void unregisterPanel(DockPanel* panel);
    void addPanel(DockPanel* panel);
    void removePanel(DockPanel* panel);

    const std::vector<DockPanel*>& panels() const { return all; }
    const std::vector<DockPanel*>& shownPanels() const { return shown; }
    DockPanel* currentPanel() const;
    int currentIndex() const { return current; }
    TabBar* headerTabs() const { return tabs; }
    QToolButton* pinButton() const { return pin; }
    QToolButton* minimizeButton() const { return minimize; }
    QToolButton* closeButton() const { return close; }
    int headerHeight() const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    void setGeometry(const QRect& rect) override;

signals:
    void currentChanged(int index);

private slots:
    void currentTabChanged(int visibleIndex);
    void tabMoved(int from, int to);
    void onCloseTab(int visibleIndex);
    void buttonCloseClick();
    void buttonMinimizeClick(bool checked);
    void buttonMenuClick();
    void buttonPinnedClick(bool checked);

private:
    QToolButton* headerButton(const QString& name, QStyle::StandardPixmap icon, bool checkable);
    void applyTabBarRules();
    QWidget* currentContent() const;

    DockPanelGroup* group;
    std::vector<DockPanel*> all;
    std::vector<DockPanel*> shown;
    TabBar* tabs;
    QToolButton* pin;
    QToolButton* menu;
    QToolButton* minimize;
    QToolButton* close;
    int current = -1;
    // The items hold the header widgets, then the panels' content.
};

class DockPanelGroup : public BaseDock {
    Q_OBJECT
public:
    explicit DockPanelGroup(QWidget* parent = nullptr);
    // Deletes its panels.
    ~DockPanelGroup() override;

    DockPanelGroupLayout* groupLayout() const { return panelLayout; }
    // Fades the colour out of the header strip, loops times.
    void blinkHeader(const QColor& colour, int loops);
    const QColor& blinkColour() const { return colour; }
    bool isBlinking() const { return blink != nullptr; }

    bool acceptsAreas(fDockArea areas) const override;
    fDockType dockTypes() const override;
    // Anywhere over the group: its panels join it as tabs.
    std::shared_ptr<PDockOptions> dropZoneAt(const QPoint& cursor, fDockArea areas, FloatingDock* dragged) override;
    // Moves the panels of every group inside the dragged dock into this group.
    void takeDock(FloatingDock* dragged, const PDockOptions& zone) override;

signals:
    void currentChanged(int index);
    void scrollGroup();
    void forcePushing();

public slots:
    void On_BlickColorFinished();

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void On_BlickColorChanged(QColor value);

private:
    DockPanelGroupLayout* panelLayout;
    QPointer<QVariantAnimation> blink;
    QColor colour;
};

// One panel: a content widget shown as a tab of its group, with a checkable action that
// shows and hides it.
class DockPanel : public QObject {
    Q_OBJECT
public:
    DockPanel(const QString& title, QWidget* content, DockPanelGroup* group, const QIcon& icon = QIcon(),
              QMenu* menu = nullptr);
    ~DockPanel() override;

    QWidget* content() const { return widget; }
    QMenu* menu() const { return panelMenu; }
    const QIcon& icon() const { return panelIcon; }
    DockPanelGroup* group() const { return owner; }
    QAction* action() const { return toggle; }
    bool isVisible() const { return visible; }
    bool isPinned() const { return pinned; }
    // A panel that claims its line dock: while it shows, groups there without marked
    // panels of their own stay hidden when one of their panels shows.
    bool claimsLine() const { return claims; }
    void setClaimsLine(bool on) { claims = on; }
    // A panel that shares its line dock with claiming panels.
    bool sharesLine() const { return shares; }
    void setSharesLine(bool on) { shares = on; }
    // Leaves its group for another one, keeping whether it shows.
    void moveTo(DockPanelGroup* group);

signals:
    void hidden_by_close();

public slots:
    void show();
    void hide();
    void hide_by_close();
    void setVisible(bool visible);
    void setPinned(bool pinned);

private:
    QWidget* widget;
    QMenu* panelMenu;
    QIcon panelIcon;
    DockPanelGroup* owner;
    QAction* toggle;
    bool visible = false;
    bool pinned = false;
    bool claims = false;
    bool shares = false;
};

} // namespace Vemra::GUI
