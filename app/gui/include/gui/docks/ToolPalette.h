#pragma once
// A palette of tool buttons, one per action of the widget, laid out in rows (horizontal) or
// columns (vertical) that wrap at the palette's edge. The split panel asks it for the button
// of an action. GUI thread only.

#include "gui/docks/DockTypes.h"
#include "gui/docks/ItemListLayout.h"

#include <QLayout>
#include <QAction>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <vector>

namespace Vemra::GUI {

// The layout item of one tool button and the action that it shows.
class ToolPaletteItem : public QWidgetItem {
public:
    ToolPaletteItem(QAction* action, QWidget* button) : QWidgetItem(button), shown(action) {}
    QAction* action() const { return shown; }

private:
    QAction* shown;
};

class ToolPaletteLayout : public ItemListLayout {
    Q_OBJECT
public:
    explicit ToolPaletteLayout(QWidget* parent);

    const QSize& iconSize() const { return icons; }
    void setIconSize(const QSize& size) { icons = size; }
    Qt::Orientation orientation() const { return direction; }
    void setOrientation(Qt::Orientation orientation) { direction = orientation; }

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return direction == Qt::Horizontal; }
    int heightForWidth(int width) const override;

private:
    // Lays the buttons out in lines of the given length; returns the extent across.
    int arrange(const QRect& rect, bool apply) const;
    QSize cell() const;

    QSize icons{24, 24};
    Qt::Orientation direction = Qt::Horizontal;
};

class ToolPalette : public QWidget {
    Q_OBJECT
public:
    explicit ToolPalette(QWidget* parent = nullptr);

    // The tool button that shows the action, or null.
    QWidget* widgetForAction(QAction* action) const;
    QSize iconSize() const { return paletteLayout->iconSize(); }
    Qt::ToolButtonStyle toolButtonStyle() const { return buttonStyle; }
    Qt::Orientation orientation() const { return paletteLayout->orientation(); }
    void setOrientation(Qt::Orientation orientation);
    fDockArea allowedAreas() const { return areas; }
    void setAllowedAreas(fDockArea allowed);
    bool isMovable() const { return movable; }
    void setMovable(bool on);

signals:
    void actionTriggered(QAction* action);
    void orientationChanged(Qt::Orientation orientation);
    void allowedAreasChanged(fDockArea allowedAreas);
    void iconSizeChanged(QSize iconSize);
    void movableChanged(bool movable);
    void toolButtonStyleChanged(Qt::ToolButtonStyle toolButtonStyle);

public slots:
    // Negative sides are ignored.
    void setIconSize(QSize iconSize);
    void setToolButtonStyle(Qt::ToolButtonStyle toolButtonStyle);

protected:
    void actionEvent(QActionEvent* event) override;

private:
    ToolPaletteLayout* paletteLayout;
    Qt::ToolButtonStyle buttonStyle = Qt::ToolButtonIconOnly;
    fDockArea areas = TopDockArea | BottomDockArea | CentreDockArea;
    bool movable = true;
};

} // namespace Vemra::GUI
