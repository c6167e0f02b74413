#pragma once
// The square where the two rulers meet, in the rulers' background colour. Dragging from it
// into a viewport moves the ruler origin (the origin tool is pushed on the window for the
// drag); a double click puts the origin back at the image's top-left corner. GUI thread only.

#include "dataview/SetOriginTool.h"

#include <QWidget>

namespace Vemra::DataView {

class ImageWindow;
class RulerAssistant;

class CornerWidget : public QWidget {
    Q_OBJECT
public:
    CornerWidget(RulerAssistant* assistant, QWidget* parent);

    // Until the window is set the corner ignores input.
    void setImageWindow(ImageWindow* window) { imageWindow = window; }
    const SetOriginTool& originTool() const { return tool; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void release(const QMouseEvent& event);

    RulerAssistant* assistant;
    ImageWindow* imageWindow = nullptr;
    SetOriginTool tool;
    bool pressed = false;
};

} // namespace Vemra::DataView
