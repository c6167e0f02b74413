#pragma once
// Docking: line docks that stack panels and groups in a scrolling column, floating docks
// (top-level line docks) that the user drags onto other docks, and the process-wide
// registry that finds the drop zone under the cursor during the drag.
//
// The skins recognise FloatingDock by its class name (on the widget or an ancestor) and
// draw a line dock's scroll bar, named "LineDockScrollBar", in their own way. GUI thread
// only.

#include "gui/docks/DockTypes.h"
#include "gui/docks/ItemListLayout.h"

#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <vector>

namespace Vemra::GUI {

class FloatingDock;

// Marks a drop zone while a floating dock is dragged over it.
class DockZoneIndicator : public QWidget {
    Q_OBJECT
public:
    explicit DockZoneIndicator(QWidget* parent);
    void showZone(const QRect& zone);
    void hideZone();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect local;
};

// A widget that takes floating docks. Registers with the dock registry for its lifetime.
class BaseDock : public QWidget {
    Q_OBJECT
public:
    explicit BaseDock(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~BaseDock() override;

    virtual bool acceptsAreas(fDockArea areas) const = 0;
    virtual fDockType dockTypes() const = 0;
    // The zone under the global cursor position for the dragged dock, or empty.
    virtual std::shared_ptr<PDockOptions> dropZoneAt(const QPoint& cursor, fDockArea areas, FloatingDock* dragged) = 0;
    virtual void takeDock(FloatingDock* dragged, const PDockOptions& zone) = 0;

    DockZoneIndicator* zoneIndicator() const { return indicator; }

private:
    DockZoneIndicator* indicator;
};

// Lays its items out in a column at their preferred heights and scrolls them with a
// vertical scroll bar when they do not fit.
class LineDockLayout : public ItemListLayout {
    Q_OBJECT
public:
    explicit LineDockLayout(QWidget* parent);

    void insertWidget(int index, QWidget* widget);
    QScrollBar* scrollBar() const { return bar; }
    int scrollOffset() const { return offset; }

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    void setGeometry(const QRect& rect) override;
    // Also asks a floating dock around the column to fit it again.
    void invalidate() override;

signals:
    void FloatingDockAdjustSize();
    void scrollToWidget(const QWidget* widget);

private slots:
    void onValueChanged(int value);
    void onChildGroupTabChanged(int);
    void onScrollToWidget(const QWidget* widget);
    void onShowScrollBar();
    void onScrollGroup();

private:
    int contentHeight() const;

    QScrollBar* bar;
    int offset = 0;
    QPointer<QWidget> scrollTarget;
};

class LineDock : public BaseDock {
    Q_OBJECT
public:
    explicit LineDock(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    LineDockLayout* lineLayout() const { return layoutOfLine; }
    // Widgets of the column that show, in order.
    QList<QWidget*> dockedWidgets() const;

    bool acceptsAreas(fDockArea areas) const override;
    fDockType dockTypes() const override;
    // Between two docked widgets: a strip across the dock at the gap nearest the cursor.
    std::shared_ptr<PDockOptions> dropZoneAt(const QPoint& cursor, fDockArea areas, FloatingDock* dragged) override;
    // Moves the dragged dock's widgets into the column at the zone and hides it.
    void takeDock(FloatingDock* dragged, const PDockOptions& zone) override;

private:
    LineDockLayout* layoutOfLine;
};

// A line dock in a tool window of its own, dragged by its body onto other docks.
class FloatingDock : public LineDock {
    Q_OBJECT
public:
    explicit FloatingDock(QWidget* parent = nullptr);

    fDockType dockTypes() const override;
    bool acceptsAreas(fDockArea) const override { return false; }

signals:
    void showDockZone(QPoint cursorPos, fDockType dockType, fDockArea areas);
    void takeMe();

public slots:
    void adjustSize();
    void onParentStateChanged(Qt::WindowStates states);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint grabOffset;
    bool dragging = false;
};

// The registry of all docks; finds and shows the drop zone under the cursor of a dragged
// floating dock and docks it there when it is let go.
class DockList : public QObject {
    Q_OBJECT
public:
    static DockList& instance();

    void add(BaseDock* dock);
    void remove(BaseDock* dock);
    const DockZone& currentZone() const { return zone; }

public slots:
    void comeToMe();
    void updateDockZone(QPoint cusorPos, fDockType dockType, fDockArea areas);

private:
    void hideCurrentZone();

    std::vector<BaseDock*> registered;
    DockZone zone;
};

} // namespace Vemra::GUI
