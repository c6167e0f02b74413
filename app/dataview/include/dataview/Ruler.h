#pragma once
// One ruler of an image window: ticks and labels in the assistant's unit for the viewport or
// viewports beside it, counted from the ruler origin, and a line at the pointer. The ticks are
// rendered into a cached picture only when something they show changed; pointer motion only
// redraws the line. The context menu chooses the unit. GUI thread only.

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <array>

class QAction;

namespace Vemra::GPU {
class FastViewport;
}

namespace Vemra::DataView {

class ImageWindow;
class RulerAssistant;
struct RulerColors;

class Ruler : public QWidget {
    Q_OBJECT
public:
    Ruler(Qt::Orientation orientation, RulerAssistant* assistant, QWidget* parent);

    // Until the window is set the ruler paints nothing and drops input.
    void setImageWindow(ImageWindow* window) { imageWindow = window; }
    // Global position of the pointer; an axis at 0 shows no pointer line.
    void setMousePosition(QPoint global) { mouse = global; }
    void markDirty() { dirty = true; }
    void retranslateUnits();
    Qt::Orientation orientation() const { return axis; }
    QAction* unitAction(int unit) const { return unitActions[unit]; }

public slots:
    void OnActionUnits_triggered();
    void showContextMenu(const QPoint& pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void renderTicks(GPU::FastViewport* viewport, int offset, const RulerColors& colors);

    Qt::Orientation axis;
    QPoint mouse;
    QPixmap ticks;
    bool dirty = true;
    RulerAssistant* assistant;
    ImageWindow* imageWindow = nullptr;
    std::array<QAction*, 7> unitActions;
};

} // namespace Vemra::DataView
