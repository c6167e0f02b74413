#pragma once
// The image window's layout. It holds no layout items: it creates the window's frame widgets
// (the "After" and "Before" tab buttons, the scrollbars, the info bar with the zoom box, the
// joint between the scrollbars) and places them, the GPU widget and, inside the GPU widget,
// the viewports and the divider by hand. It also carries out changes of split mode,
// direction and swap, tab switches and divider drags, and keeps the progress widget floating
// over the top edge of the view. GUI thread only.

#include "gpu/ViewTransform.h"

#include <QLayout>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QDoubleSpinBox;
class QHBoxLayout;
class QPaintEvent;
class QScrollBar;
class VemraStyledPushBTab;

namespace Vemra::GPU {
class GPUWidget;
}

namespace Vemra::DataView {

class MultiViewport;
class RulerAssistant;

// Fills the corner between the two scrollbars.
class ScrollBarsJoint : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ImageWindowLayout : public QLayout {
    Q_OBJECT
public:
    ImageWindowLayout(QWidget* parent, MultiViewport* multiViewport);
    ~ImageWindowLayout() override;

    void addItem(QLayoutItem*) override {}
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int) const override { return nullptr; }
    QLayoutItem* takeAt(int) override { return nullptr; }
    int count() const override { return 0; }
    bool isEmpty() const override { return false; }

    // The window's rulers, placed along the top and left of the view while shown.
    void SetRulerAssistant(RulerAssistant* rulers) { assistant = rulers; }

    void ChangeSplitMode(int mode, int direction);
    void ChangeSplitDirection(int direction);
    void ChangeSplitSwapped(bool swapped);
    // Marks the tab as the current one; in tabbed mode only its button is checked.
    void CheckTab(int index);
    // Shows the viewport of the tab (tabbed mode).
    void SwitchTab(int index);
    int CurrentTab() const { return currentTab; }
    bool IsDivided() const;

    bool IsDraggingDivider() const { return dragging; }
    void BeginDividerDrag(QPoint position);
    void DragDivider(QPoint position);
    void EndDividerDrag(QPoint position);
    void MoveDivider(double fraction);

    // The viewports' captions ("After", "Before") in split modes 2 and 3.
    void SetCaptionsVisible(bool visible);
    void UpdateCaptionStyles();
    void RetranslateTabs();

    QWidget* ProgressWidget() const { return progress; }
    void SetProgressWidget(QWidget* widget);
    void ReshowProgressWidget();
    void PlaceProgressWidget();

    void PaintBackground(QPaintEvent* event);

    VemraStyledPushBTab* TabButton(int index) const { return tabs[index]; }
    QScrollBar* HorizontalScrollBar() const { return horizontal; }
    QScrollBar* VerticalScrollBar() const { return vertical; }
    QDoubleSpinBox* ZoomBox() const { return zoomBox; }

    // Gives the widget a bold or a normal font, unless it already has one.
    static void SetBold(QWidget* widget, bool bold);

public slots:
    // The divider takes the window's colour, its line the skin's (dimmed unless divided).
    void UpdateSplitterColor();

private:
    QSize Measure(bool minimum) const;
    void ApplySplitMode(int mode, int index, int previousIndex);
    void SetCaptions();
    int SplitKind() const;
    // After a change of direction or swap: captions to the outer corners, a new layout.
    void UpdateSplitKind();
    // After a change of direction or swap: the rulers, and in divided mode the grids too.
    void UpdateAssistant();
    void Relayout();
    void PlaceViewports(ISize area);
    void DragTo(QPoint position);
    QWidget* Window() const { return parentWidget(); }

    MultiViewport* multiViewport;
    RulerAssistant* assistant = nullptr;
    VemraStyledPushBTab* tabs[2];
    QScrollBar* vertical;
    QScrollBar* horizontal;
    QHBoxLayout* infoBar;
    ScrollBarsJoint* joint;
    QDoubleSpinBox* zoomBox;
    // The last rectangle laid out: QLayout forgets its own whenever a child asks for a new
    // layout, but a change of the split must place everything at once.
    QRect placed;
    int splitKind = 0;
    QPointer<QWidget> progress;
    bool captionsVisible = false;
    int currentTab = 0;
    bool dragging = false;
    QPoint dragStart;
    double dragStartFraction = 0.5;
};

} // namespace Vemra::DataView
