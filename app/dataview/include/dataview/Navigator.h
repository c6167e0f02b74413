#pragma once
// The navigator: the whole image in a small viewport of its own with the part the image
// window shows framed and the rest shaded, and the zoom controls under it (an editable zoom
// list with "Fit image", a slider along the zoom scale, zoom-out and zoom-in buttons). A press
// in the thumbnail centres the view there; dragging the frame pans it. It acts on the
// viewports of the image window that binds it. GUI thread only.

#include "gpu/Decoration.h"
#include "gpu/GPUWidget.h"
#include "gpu/ViewTransform.h"
#include "gpu/ViewportEffect.h"

#include <QColor>
#include <QFrame>
#include <QLocale>
#include <QPointer>

#include <optional>

class QComboBox;
class QLabel;
class QToolButton;
class VemraSlider;

namespace Vemra::GPU {
class FastViewport;
}

namespace Vemra::DataView {

class MultiViewport;

using GPU::DPoint;
using GPU::DRect;

// The zoom the navigator's edit means by a typed text, or none: a number of percent, "%"
// optional, within the zoom scale and to one decimal.
std::optional<double> typedZoomPercent(const QString& text, const QLocale& locale);
// What the navigator's edit shows for a zoom: percent to one decimal, "%" appended.
QString zoomEditText(double zoom);

class Navigator : public QFrame {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    void setMultiViewport(MultiViewport* multiViewport);
    MultiViewport* multiViewport() const { return bound; }
    void setCaptionVisible(bool visible);

    GPU::FastViewport* viewport() const { return view; }
    GPU::GPUWidget* gpuWidget() const { return gpu; }
    QComboBox* zoomEdit() const { return edit; }
    VemraSlider* zoomSlider() const { return slider; }
    QToolButton* zoomOutButton() const { return zoomOut; }
    QToolButton* zoomInButton() const { return zoomIn; }
    QLabel* caption() const { return captionLabel; }
    const GPU::Decoration& frameDecoration() const { return frame; }
    DPoint scaleRatio() const { return ratio; }
    bool isDragging() const { return dragging; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void Retranslate();
    void OnResizeGPU(int width, int height);
    void OnDestroyedGPU();
    void OnSetBaseImage();
    void OnSyncVRect();
    void OnFitImage();
    void OnSyncImageZoomed(double imageZoom);
    void OnDefferedEndDrag();
    void OnSyncViewportEffectSchemeChanged(Vemra::GPU::ViewportEffect effect);
    void OnZoomEdit();
    void OnZoomSlider(int value);
    void OnZoomButtonOut();
    void OnZoomButtonIn();

private:
    bool BoundWithImage() const;
    void SyncVRect(bool placeFrame);
    void PlaceViewRect();
    void HideDecorations();
    void SetControlsEnabled(bool enabled);
    void UpdateListWidth();
    DPoint ThumbnailToImage(QPointF position) const;

    GPU::GPUWidget* gpu;
    GPU::FastViewport* view;
    MultiViewport* bound = nullptr;
    GPU::Decoration frame;
    GPU::Decoration shade;
    DPoint ratio{1, 1};
    bool fitted = false;
    bool dragging = false;
    DPoint dragOffset;
    // The frame in the thumbnail's pixels, as last placed (empty while hidden).
    DRect frameRect;
    QColor frameColour{190, 60, 60};
    QColor dragColour{0, 255, 0};
    QColor shadeColour{128, 128, 128, 90};
    QString fitText;
    QLabel* captionLabel;
    QComboBox* edit;
    VemraSlider* slider;
    QToolButton* zoomOut;
    QToolButton* zoomIn;
};

} // namespace Vemra::DataView
