#pragma once
// A viewport shows image pyramids in a rectangle of a GPU widget. It keeps its items in
// painting order, follows the sources and the monitor profile so that it repaints when they
// change, keeps the view transform, and paints frames at a bounded rate, only where
// something changed (a depth-buffer mask over the frame's dirty rectangles).
//
// Several viewports can share one widget; each paints only its own rectangle. Owners
// disconnect their sources (DisconnectAll) before they destroy them. GUI thread only.

#include "gpu/FramePlan.h"
#include "gpu/RepaintThrottle.h"
#include "gpu/ViewTransform.h"
#include "gpu/ViewportEffect.h"

#include "cmm/Profile.h"
#include "datastorage/RectList.h"

#include "gpu/Decoration.h"

#include <QColor>
#include <QFont>
#include <QObject>

#include <memory>
#include <vector>

namespace Vemra::DataStorage {
class DataPyramid;
}

namespace Vemra::GPU {

class ClipperItem;
class Decoration;
class DrawItemGPU;
class DrawItemWO;
class GPUWidget;
class cTileTexture;

// How the caption is placed and drawn: Qt alignment flags, margins from the viewport's
// edges, colour (its alpha becomes the opacity of the whole caption) and font.
struct CaptionStyle {
    int alignment = Qt::AlignHCenter | Qt::AlignTop;
    int xMargin = 10;
    int yMargin = 2;
    QColor color;
    QFont font;
    friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;
};

// A two-colour pattern of the viewport's looks: colours and period.
struct PatternStyle {
    QColor first;
    QColor second;
    int period = 0;
    friend bool operator==(const PatternStyle&, const PatternStyle&) = default;
};

class FastViewport : public QObject {
    Q_OBJECT
public:
    using DataPyramid = DataStorage::DataPyramid;

    FastViewport();
    ~FastViewport() override;

    // Attaches to a widget or, with null, detaches (releasing the GL objects).
    void SetGPUWidget(GPUWidget* widget);
    GPUWidget* Widget() const { return widget; }

    // Shows a pyramid with a draw mode. Items paint by layer (the mask views share one); above
    // places the new one after its equals, relativeTo next to (or at the near end of its
    // layer from) the item of that source. A second base image starts hidden.
    void ConnectSource(DataPyramid* source, const DPoint& offset, ImageDrawMode drawMode, int above,
                       DataPyramid* relativeTo, float parameter);
    // Lays a decoration over the items, ordered by its z-order like the items by layer.
    void ConnectDecoration(Decoration* decoration, int above, Decoration* relativeTo);
    void DisconnectDecoration(Decoration* decoration);
    // Removes every item and decoration.
    void DisconnectAll();
    bool IsConnected(DataPyramid* source) const;
    bool IsConnected(Decoration* decoration) const;
    const std::vector<Decoration*>& Decorations() const { return decorations; }
    // The sources in painting order, with whether each is shown.
    std::vector<std::pair<DataPyramid*, bool>> Sources() const;

    bool isVisible() const;
    bool isHidden() const { return !visible; }

    // The view. Changes made through it repaint; SetGeometry and ResetView are the viewport's
    // own, as they also restart the frame.
    ViewTransform& View() { return *view; }
    const ViewTransform& View() const { return *view; }
    void SetGeometry(const IRect& rect);
    void ResetView();
    double ImageZoom() const { return view->scale().x; }
    DPoint ImageScale() const { return view->scale(); }
    DRect VisibleImageRect(DataPyramid* source, bool clipToImage) const;
    DPoint ImageToViewportPoint(DPoint p, DataPyramid* source) const;
    DPoint ViewportToImagePoint(DPoint p, DataPyramid* source) const;
    // The union of the shown selection outlines' bounds (moved by their offsets), clipped to
    // the base image; zero when there is none.
    DRect SelectionBounds() const;

    // What the items draw with. The pattern textures are built by the test paint.
    const CMM::cProfile::ptr_t& MonitorProfile() const { return monitorProfile; }
    cTileTexture& TransparencyPattern() { return *transparencyPattern.texture; }
    cTileTexture& OverlayPattern() { return *overlayPattern.texture; }
    cTileTexture& LinePattern() { return *linePattern.texture; }
    QColor MaskColor() const { return maskColor; }
    QColor BackgroundColor() const { return backgroundColor; }
    // The skin's viewport background, mid grey where the skin has none.
    static QColor SkinBackgroundColor();

    // The looks. A change repaints a visible viewport in full and is announced with
    // EffectSchemeChanged, also while hidden, so that the image view can copy it to its other
    // viewports. The background follows the skin's "ViewportBackground" colour at first.
    void SetBackgroundColor(const QColor& color);
    void SetMaskColor(const QColor& color);
    void SetTransparencyPattern(const PatternStyle& style);
    void SetOverlayPattern(const PatternStyle& style);
    void SetLinePattern(const PatternStyle& style);
    PatternStyle GetTransparencyPattern() const { return transparencyPattern.style; }
    PatternStyle GetOverlayPattern() const { return overlayPattern.style; }
    PatternStyle GetLinePattern() const { return linePattern.style; }

    // The caption: a text rendered once into a bitmap with a soft dark halo and shown by the
    // viewport's own decoration, which DisconnectAll keeps. A null text hides it.
    void SetCaption(const QString& text);
    void SetCaptionStyle(const CaptionStyle& style);
    CaptionStyle GetCaptionStyle() const { return captionStyle; }
    const Decoration& CaptionDecoration() const { return captionDecoration; }

    // The last frame's plan and dirty region (for the image view and the tests).
    const FramePlan& Plan() const { return plan; }
    const RectList& DirtyRegion() const { return lastDirty; }
    const RepaintThrottle& Throttle() const { return *throttle; }

    // The frame's mask of dirty rectangles.
    class sPartialDrawMask;

public slots:
    void setVisible(bool set);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void Repaint(int deferMs);
    void Repaint() { Repaint(0); }
    void MonitorProfileChanged(const Vemra::CMM::cProfile::ptr_t& newProfile,
                               const Vemra::CMM::cProfile::ptr_t& oldProfile);

signals:
    void SetBaseImage();
    void ImageZoomed(double imageZoom);
    void ViewportMoved(Vemra::GPU::DPoint imagePivot);
    void ViewportSized(ISize viewportSize);
    void EffectSchemeChanged(Vemra::GPU::ViewportEffect effect);

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Hooks;
    // One participant of a frame, with the clip mask that restricts it.
    struct PaintEntry {
        DrawItemGPU* item;
        ClipperItem* clipper;
        IRect clipBounds;
    };
    // A pattern of the looks with its texture, rebuilt by the next test paint when not valid.
    struct Pattern {
        PatternStyle style;
        bool valid = false;
        std::unique_ptr<cTileTexture> texture;
    };

    void OnScreenChanged();
    void OnVisibleChanged(bool show);
    void OnCleanupGPU(bool onlyVRAM_Objects);
    void OnTestPaintGPU(bool forceRepaint, int* paints, int* present);
    void OnPaintGPU();
    void SourceUpdated(int transaction);
    void SourceRecreated(int transaction);
    void SourceFullRepaint(int transaction);
    void DecorationUpdated(bool full);
    void DecorationDestroyed(QObject* object);
    void ReleaseDecoration(Decoration* decoration, bool contextCurrent);
    void RecreateSender(int transaction, bool shapeChanged);
    DrawItemWO* ItemOfSender(const char* unknownSender) const;
    DrawItemWO* ItemOf(const DataPyramid* source) const;
    // The widget when it has a context to release GL objects in, else null.
    GPUWidget* WidgetWithContext() const;
    void DetachWidget();
    void BuildPatterns();
    void SetColorLook(QColor& look, const QColor& color, ViewportEffect effect);
    void SetPatternLook(Pattern& pattern, const PatternStyle& style, ViewportEffect effect);
    void RepaintLooks();
    void SetUpCaption();
    void RenderCaption();
    void UpdateCaptionPosition();
    void ReconnectDecoration(Decoration* decoration, bool shown);
    void ClearBackground(const IRect& view, const IRect& image, double ratio);
    void CollectPaintEntry(DrawItemGPU* item, std::vector<PaintEntry>& list, const IRect& clipRect);
    void PaintEntries(const std::vector<PaintEntry>& list, ClipperItem*& current);

    std::unique_ptr<Hooks> hooks;
    std::unique_ptr<ViewTransform> view;
    std::unique_ptr<RepaintThrottle> throttle;
    GPUWidget* widget = nullptr;
    bool visible = false;
    bool fullRepaint = true;
    QColor backgroundColor;
    CaptionStyle captionStyle;
    QString captionText;
    Decoration captionDecoration;
    QColor maskColor{255, 0, 0, 128};
    Pattern linePattern{{Qt::white, Qt::black, 4}};
    Pattern overlayPattern{{QColor(240, 240, 200), QColor(15, 15, 15), 4}};
    Pattern transparencyPattern{{QColor(214, 214, 214), QColor(255, 255, 255), 8}};
    CMM::cProfile::ptr_t monitorProfile;
    std::vector<std::unique_ptr<DrawItemWO>> items;
    FramePlan plan;
    RectList dirtyRegion;
    RectList lastDirty;
    std::vector<Decoration*> decorations;
    std::vector<PaintEntry> itemEntries;
    std::vector<PaintEntry> decorationEntries;
};

} // namespace Vemra::GPU
