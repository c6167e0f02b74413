#pragma once
// The square where the two rulers meet, in the rulers' background colour. A double click puts
// the ruler origin back at the image's top-left corner. GUI thread only.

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    RulerAssistant* assistant;
    ImageWindow* imageWindow = nullptr;
};

} // namespace Vemra::DataView
