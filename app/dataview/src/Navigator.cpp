/*
 * Shows a small copy of the image in a bound MultiViewport, marks the part now in view, and lets
 * the user pan by dragging that mark or zoom by text, slider or buttons. User input is turned by
 * the slots and the event filter into SetImageZoom, SetImagePivot or fit calls on the bound
 * object. Its signals come back through OnSyncVRect and OnSyncImageZoomed, which refresh the marks
 * and the controls with the controls' own signals blocked, so the two directions don't feed each
 * other. Both directions share ratio, the scale from thumbnail pixels to full image pixels, which
 * SyncVRect must compute before the frame is placed. With nothing bound, or no image, the controls
 * are disabled and the marks hidden.
 */
#include "dataview/Navigator.h"

#include "dataview/MultiViewport.h"

#include "datastorage/RectList.h"
#include "gpu/DAffineTransform.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/ViewGeometry.h"
#include "gui/controls/SkinnedSlider.h"
#include "kernel/Rounding.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleCatalogue.h"
#include "style/StyleIcons.h"
#include "style/UiScale.h"
#include "zoomscale/ZoomScale.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace Vemra::DataView {

namespace {

// Slider positions spread over the whole zoom range. The zoom functions work on a fraction of it,
// so position 40000 stands for 0.25; the page step and tick interval of 8000 divide it into 20
// parts.
constexpr int kSliderRange = 160000;
// Typed percentages beyond this are no zoom anyone means.
constexpr double kLargestTypedPercent = 1e6;

// The thumbnail draws the view's patterns at a finer period.
GPU::PatternStyle thumbnailPattern(GPU::PatternStyle style)
{
    style.period = 4;
    return style;
}

} // namespace

// Reads a zoom typed by the user and returns it as a percentage with one decimal, or nothing if it
// can't be read. Everything from the first percent sign on is dropped, so "33.333%" becomes
// 33.333, then 333 tenths, then 33.3. Empty text fails the number conversion and gives nothing.
std::optional<double> typedZoomPercent(const QString& text, const QLocale& locale)
{
    QString number = text;
    if (const int percent = number.indexOf(QLatin1Char('%')); percent >= 0)
        number.truncate(percent);
    bool ok = false;
    double v = locale.toDouble(number.trimmed(), &ok);
    // Tested before the clamp, so that a huge number is refused and leaves the zoom alone instead
    // of jumping to the maximum. Smaller values out of range, negative ones included, are pulled
    // to the nearest limit below.
    if (!ok || !std::isfinite(v) || std::fabs(v) > kLargestTypedPercent)
        return std::nullopt;
    v = std::clamp(v, min_zoom() * 100, max_zoom() * 100);
    return roundHalfAwayToInt(v * 10) / 10.0;
}

// Rounds to tenths of a percent, the same precision typedZoomPercent keeps: 0.33333 gives 333 and
// then "33.3%". The shortest number format drops a needless decimal, so 1.0 shows as "100%".
QString zoomEditText(double zoom)
{
    return QStringLiteral("%1%").arg(roundHalfAwayToInt(zoom * 1000) / 10.0, 0, 'g', -1);
}

Navigator::Navigator(QWidget* parent) : QFrame(parent), gpu(new GPU::GPUWidget(this)), view(new GPU::FastViewport)
{
    setObjectName(QStringLiteral("Navigator"));
    const bool modern = Style::isModernStyle();
    gpu->setObjectName(QStringLiteral("NavigatorGPU"));
    if (modern)
        gpu->setMinimumHeight(130);
    view->setObjectName(QStringLiteral("NavigatorViewport"));
    view->SetGPUWidget(gpu);
    view->setVisible(true);
    // The signal isn't one of QCoreApplication's own, so it is connected by name and looked up at
    // run time on the actual application object.
    if (auto* application = QCoreApplication::instance())
        connect(application, SIGNAL(languageChanged(QString)), this, SLOT(Retranslate()));
    if (modern)
        setMinimumWidth(155);
    else
        setMinimumSize(155, 155);

    captionLabel = new QLabel(this);
    captionLabel->setObjectName(QStringLiteral("Caption"));
    QFont bold = font();
    bold.setWeight(87);
    captionLabel->setFont(bold);
    captionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    captionLabel->setFrameShadow(QFrame::Plain);
    captionLabel->setLineWidth(0);
    captionLabel->setMinimumSize(0, 18);
    captionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    edit = new QComboBox(this);
    edit->setObjectName(QStringLiteral("ZoomEdit"));
    auto* line = new QLineEdit(edit);
    line->setAlignment(Qt::AlignRight);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    edit->setLineEdit(line);
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setEditable(true);
    // Kept as a member because OnZoomEdit recognises the fit entry by comparing text with it, and
    // Retranslate needs the old wording to find the item again.
    fitText = tr("Fit image");
    QStringList items{fitText, QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("100%"),
                      QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("300%"), QStringLiteral("400%")};
    if (modern)
        items << QStringLiteral("500%") << QStringLiteral("800%") << QStringLiteral("1000%") << QStringLiteral("1200%")
              << QStringLiteral("1600%") << QStringLiteral("3200%") << QStringLiteral("6400%");
    edit->addItems(items);
    // Inserted after the items are in, so the separator falls between the fit entry at index 0 and
    // the first percentage.
    edit->insertSeparator(1);
    edit->view()->setTextElideMode(Qt::ElideNone);
    if (modern) {
        QFont listFont = edit->view()->font();
        listFont.setWeight(QFont::Bold);
        edit->view()->setFont(listFont);
    }
    // An editable combo box gives its line edit a completer; without this, typing "1" could be
    // completed to a listed entry such as "100%". It must come after setLineEdit.
    line->setCompleter(nullptr);
    edit->setProperty("navigatorZoomEdit", true);
    Style::setIgnoreScale(edit->view()->parentWidget(), true, true);
    // Typed percentages are applied by OnZoomEdit and must not be added to the list as new
    // entries.
    edit->setInsertPolicy(QComboBox::NoInsert);
    edit->setFixedWidth(80);
    // The count includes the separator and the extra modern entries, so it has to be taken after
    // both were added; the list then opens without scrolling.
    edit->setMaxVisibleItems(edit->count());

    zoomOut = new QToolButton(this);
    zoomOut->setObjectName(QStringLiteral("ZoomButtonOut"));
    zoomIn = new QToolButton(this);
    zoomIn->setObjectName(QStringLiteral("ZoomButtonIn"));
    for (QToolButton* button : {zoomOut, zoomIn}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->setVisible(!modern);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    Style::setStyledIcon(zoomOut, "skin/palette-button-minus", "None", QSize());
    Style::setStyledIcon(zoomIn, "skin/palette-button-plus", "None", QSize());

    slider = new VemraSlider(this);
    slider->setObjectName(QStringLiteral("ZoomSlider"));
    slider->setOrientation(Qt::Horizontal);
    slider->setAttribute(Qt::WA_MouseTracking);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setMaximum(kSliderRange);
    slider->setSingleStep(100);
    slider->setPageStep(8000);
    slider->setValue(kSliderRange / 2);
    slider->setMaximumWidth(style()->pixelMetric(QStyle::PixelMetric(QStyle::PM_CustomBase + 16)));
    QSizePolicy sliderPolicy(modern ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    sliderPolicy.setHorizontalStretch(140);
    slider->setSizePolicy(sliderPolicy);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setTickInterval(8000);

    auto* infoBar = new QHBoxLayout;
    infoBar->setObjectName(QStringLiteral("InfoBarLayout"));
    infoBar->setContentsMargins(0, 4, 0, modern ? 4 : 1);
    infoBar->setSpacing(6);
    infoBar->addWidget(edit);
    infoBar->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    infoBar->addWidget(zoomOut);
    infoBar->addWidget(slider);
    infoBar->addWidget(zoomIn);

    auto* mainLayout = new QVBoxLayout;
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(modern ? 0 : 6, 0, modern ? 0 : 6, 0);
    auto* gpuFrame = new QFrame(this);
    auto* gpuBox = new QVBoxLayout(gpuFrame);
    gpuBox->setSpacing(0);
    if (modern) {
        gpuFrame->setFrameStyle(QFrame::NoFrame);
        gpuBox->setContentsMargins(0, 1, 0, 4);
    } else {
        gpuFrame->setFrameShape(QFrame::Panel);
        gpuFrame->setFrameShadow(QFrame::Sunken);
        gpuBox->setContentsMargins(0, 0, 0, 0);
    }
    gpuBox->addWidget(gpu);
    mainLayout->addWidget(captionLabel);
    if (modern) {
        auto* row = new QHBoxLayout;
        row->addItem(new QSpacerItem(4, 1, QSizePolicy::Minimum, QSizePolicy::Minimum));
        row->addWidget(gpuFrame);
        row->addItem(new QSpacerItem(2, 1, QSizePolicy::Minimum, QSizePolicy::Minimum));
        mainLayout->addLayout(row);
        auto* rule = new QFrame(this);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Plain);
        rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        mainLayout->addWidget(rule);
        infoBar->setContentsMargins(6, 3, 6, 4);
    } else {
        mainLayout->addWidget(gpuFrame);
    }
    mainLayout->addLayout(infoBar);

    // Writes to the caption, the zoom box, the slider and both buttons, so it can run only once
    // all of them exist.
    Retranslate();
    setLayout(mainLayout);
    setFocusProxy(gpu);
    // Mouse input on the thumbnail arrives at the GPU widget; the filter hands it to eventFilter,
    // where panning is done.
    gpu->installEventFilter(this);
    setFocusPolicy(Qt::WheelFocus);
    // Setting this attribute sends a MouseTrackingChange event, which event() uses to pass the
    // setting on to the GPU widget.
    setAttribute(Qt::WA_MouseTracking);

    // A pattern passed to the thumbnail goes through thumbnailPattern, here and in later updates
    // from the bound viewport, so the finer period isn't lost.
    view->SetTransparencyPattern(thumbnailPattern(view->GetTransparencyPattern()));
    view->SetOverlayPattern(thumbnailPattern(view->GetOverlayPattern()));

    // The frame is a single shape with id -1. PlaceViewRect later sets its area, colour and
    // position through that id.
    frame.Reset(2, false, 4, 1.0f);
    frame.AddArea(false, true, -1, 0, 0, 0, 0);
    frame.UpdateBounds();
    shade.Reset(2, false, 4, modern ? 2.0f : 1.0f);
    // Four shapes are enough because cutting one rectangle out of another leaves at most four
    // pieces. Ids run from 1 to 4, while the array of pieces in PlaceViewRect starts at 0.
    for (int id = 1; id <= 4; ++id)
        shade.AddArea(true, false, id, 0, 0, 0, 0);
    shade.UpdateBounds();
    view->ConnectDecoration(&shade, 1, nullptr);
    view->ConnectDecoration(&frame, 1, nullptr);

    // Puts the controls into their unbound state: disabled, with text and slider at 100%. It runs
    // before the connections below, so none of the slots react to it.
    OnSyncImageZoomed(1.0);

    connect(gpu, &GPU::GPUWidget::ResizeGPU, this, &Navigator::OnResizeGPU);
    connect(gpu, &QObject::destroyed, this, &Navigator::OnDestroyedGPU);
    connect(view, &GPU::FastViewport::SetBaseImage, this, &Navigator::OnFitImage);
    connect(view, &GPU::FastViewport::ViewportSized, this, &Navigator::OnFitImage);
    connect(line, &QLineEdit::editingFinished, this, &Navigator::OnZoomEdit);
    // Queued so that OnZoomEdit runs after control has returned to the event loop, since it gives
    // up while the drop-down list is still visible.
    connect(edit, qOverload<int>(&QComboBox::activated), this, &Navigator::OnZoomEdit, Qt::QueuedConnection);
    connect(slider, &QSlider::valueChanged, this, &Navigator::OnZoomSlider);
    connect(slider, &VemraSlider::calculateNowSignal, this, &Navigator::OnDefferedEndDrag);
    connect(slider, &QSlider::sliderReleased, this, &Navigator::OnDefferedEndDrag);
    connect(zoomOut, &QToolButton::clicked, this, &Navigator::OnZoomButtonOut);
    connect(zoomIn, &QToolButton::clicked, this, &Navigator::OnZoomButtonIn);
}

Navigator::~Navigator()
{
    // QWidget's destructor deletes the GPU widget after this navigator's own parts are gone
    // (the viewport below among them): its destroyed signal must no longer reach them.
    if (gpu)
        disconnect(gpu, nullptr, this, nullptr);
    // The decorations are members and die after this destructor's body, whereas the viewport is
    // deleted inside it. They are detached first so that the viewport holds no pointers to them
    // while it goes.
    if (view->IsConnected(&frame)) {
        view->DisconnectDecoration(&frame);
        view->DisconnectDecoration(&shade);
    }
    if (bound)
        disconnect(bound, nullptr, this, nullptr);
    delete view;
}

void Navigator::setCaptionVisible(bool visible) { captionLabel->setVisible(visible); }

bool Navigator::BoundWithImage() const { return bound && bound->HasImage(); }

// Clearing frameRect along with the shapes keeps a later press from being tested against the place
// of a frame no longer shown.
void Navigator::HideDecorations()
{
    frame.SetVisible(false);
    shade.SetVisible(false);
    frameRect = {};
}

// Switches the navigator to another MultiViewport; null unbinds it. The old object's connections
// are cut before the pointer changes, so its signals can't be taken for the new one's. A drag in
// progress is dropped, as its offset belongs to the old image. Binding the same object again does
// nothing.
void Navigator::setMultiViewport(MultiViewport* multiViewport)
{
    if (multiViewport == bound)
        return;
    if (bound)
        disconnect(bound, nullptr, this, nullptr);
    bound = nullptr;
    dragging = false;
    HideDecorations();
    bound = multiViewport;
    if (!bound) {
        OnSyncImageZoomed(1.0);
        return;
    }
    connect(bound, &MultiViewport::SetBaseImage, this, &Navigator::OnSetBaseImage);
    connect(bound, &MultiViewport::ImageZoomed, this, &Navigator::OnSyncImageZoomed);
    connect(bound, &MultiViewport::ViewportSized, this, &Navigator::OnSyncVRect);
    connect(bound, &MultiViewport::ViewportMoved, this, &Navigator::OnSyncVRect);
    connect(bound, &MultiViewport::EffectSchemeChanged, this, &Navigator::OnSyncViewportEffectSchemeChanged);
    // The thumbnail takes its look from the first viewport, if there is one. Later changes follow
    // one at a time through OnSyncViewportEffectSchemeChanged.
    if (GPU::FastViewport* after = bound->Viewport(0)) {
        view->SetMaskColor(after->MaskColor());
        view->SetLinePattern(after->GetLinePattern());
        view->SetOverlayPattern(thumbnailPattern(after->GetOverlayPattern()));
        view->SetTransparencyPattern(thumbnailPattern(after->GetTransparencyPattern()));
    }
    // Called directly rather than by a signal, so sender() is null and the frame isn't placed in
    // there. It does compute ratio and set the controls, which is why PlaceViewRect comes after
    // it.
    OnSyncImageZoomed(bound->ImageZoom());
    if (bound->HasImage())
        PlaceViewRect();
}

void Navigator::SetControlsEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{edit, slider, zoomOut, zoomIn})
        if (control->isEnabled() != enabled)
            control->setEnabled(enabled);
}

// Only a call made through a signal has a sender, and only then may the frame be placed. Direct
// calls from the constructor or setMultiViewport just refresh ratio and the enabled state.
void Navigator::OnSyncVRect() { SyncVRect(sender() != nullptr); }

// Recomputes ratio and the enabled state, then places the frame if asked to and if the thumbnail
// has been fitted at least once. A 4000 by 3000 image with a 1000 by 750 thumbnail gives a ratio
// of 4 on both axes. Without an image it also ends a drag, so later mouse moves don't pan.
void Navigator::SyncVRect(bool placeFrame)
{
    ratio = {1, 1};
    const ISize navigatorSize = view->View().baseImageSize();
    if (BoundWithImage()) {
        const ISize size = bound->BaseImageSize();
        // A thumbnail with no size yet leaves ratio at 1, which avoids a division by zero here and
        // in PlaceViewRect.
        if (!(size == navigatorSize) && navigatorSize.width >= 1 && navigatorSize.height >= 1)
            ratio = {double(size.width) / navigatorSize.width, double(size.height) / navigatorSize.height};
    }
    if (!BoundWithImage()) {
        SetControlsEnabled(false);
        dragging = false;
        HideDecorations();
        return;
    }
    SetControlsEnabled(true);
    if (placeFrame && fitted)
        PlaceViewRect();
}

// Draws the frame around the visible part and shades the rest of the thumbnail. It needs a bound
// object and a current ratio. The visible rectangle comes in full image pixels, is divided by
// ratio, and is then mapped to thumbnail viewport pixels: with a ratio of 4, a left edge at 800 is
// pixel 200 of the thumbnail image. An empty rectangle or viewport hides both marks.
void Navigator::PlaceViewRect()
{
    const DRect r = bound->VisibleImageRect(true);
    const ISize total = bound->TotalViewportSize();
    if (r.x0 >= r.x1 || r.y0 >= r.y1 || total.width <= 0 || total.height <= 0) {
        HideDecorations();
        return;
    }
    DRect v = view->View().imageToViewportBounds({r.x0 / ratio.x, r.y0 / ratio.y, r.x1 / ratio.x, r.y1 / ratio.y});
    const bool modern = Style::isModernStyle();
    // Moves the outline one pixel outward so it doesn't cover the edge of the visible part. In the
    // modern style only the left and right sides move.
    v.x0 -= 1;
    v.x1 += 1;
    if (!modern) {
        v.y0 -= 1;
        v.y1 += 1;
    }
    // Kept in viewport pixels for eventFilter, which uses it to tell whether a press lands inside
    // the frame.
    frameRect = v;
    frame.BeginUpdate();
    const QColor colour = dragging ? dragColour
                          : modern ? Style::extendedColor(Style::NavigatorImageFrameColor, QColor())
                                   : frameColour;
    frame.SetShapeColor(-1, colour);
    // The shape is built from the origin and moved into place by the transform. For a left edge of
    // 19 and a right edge of 61, the far coordinate is 41, which ends up at 60, the last pixel
    // before 61.
    frame.SetArea(-1, false, 0, 0, v.x1 - v.x0 - 1, v.y1 - v.y0 - 1);
    frame.SetTransform(GPU::DAffineTransform::scaleAndShift(1, 1, v.x0, v.y0));
    frame.SetVisible(true);
    frame.EndUpdate();

    shade.BeginUpdate();
    const ISize base = view->View().baseImageSize();
    const ISize port = view->View().viewportSize();
    IRect image = view->View().imageToViewportIRect({0, 0, base.width, base.height});
    // Clipped to the viewport so that shade is laid only over image pixels that can be seen. If
    // nothing remains, the count below is 0 and all the pieces are hidden.
    image = {std::max(image.x0, 0), std::max(image.y0, 0), std::min(image.x1, port.width),
             std::min(image.y1, port.height)};
    IRect pieces[4];
    const IRect covered = GPU::roundedHalfAway(v);
    const int count = image.x0 < image.x1 && image.y0 < image.y1 ? subtractRect(image, covered, pieces) : 0;
    // The four shapes are reused on each call, so those beyond the current count must be hidden or
    // they would keep showing pieces from an earlier position.
    for (int id = 1; id <= 4; ++id) {
        if (id <= count) {
            const IRect& piece = pieces[id - 1];
            shade.SetShapeColor(id, shadeColour);
            shade.SetArea(id, true, piece.x0, piece.y0, piece.x1 - 1, piece.y1 - 1);
        }
        shade.SetShapeVisible(id, id <= count);
    }
    shade.SetVisible(true);
    shade.EndUpdate();
}

// Brings the text and the slider in line with the given zoom after refreshing the frame. Without
// an image only a zoom of exactly 1 gets through, which is the value used to reset the controls.
void Navigator::OnSyncImageZoomed(double imageZoom)
{
    SyncVRect(sender() != nullptr);
    if (imageZoom != 1 && !BoundWithImage())
        return;
    {
        const QSignalBlocker quiet(edit);
        edit->setEditText(zoomEditText(imageZoom));
    }
    // Unblocked, setValue would call OnZoomSlider, which would set the zoom again from a position
    // cut to a whole number and so shift it slightly. A fraction of 0.5 goes to position 80000.
    const QSignalBlocker quiet(slider);
    slider->setValue(slider->minimum() + int(zoom_to_slider(imageZoom) * (slider->maximum() - slider->minimum())));
}

// Runs when the thumbnail viewport gets an image or a new size. Fitting changes how image pixels
// map to thumbnail pixels, so the frame is placed again through OnSyncImageZoomed. fitted is set
// first because SyncVRect places no frame without it.
void Navigator::OnFitImage()
{
    const ISize base = view->View().baseImageSize();
    if (base.width < 1 || base.height < 1)
        return;
    fitted = true;
    view->View().fitToViewport(false);
    if (bound)
        OnSyncImageZoomed(bound->ImageZoom());
}

void Navigator::OnSetBaseImage()
{
    // bound can't be null here: this slot is connected only to the bound object, and
    // setMultiViewport cuts that connection before changing the pointer.
    OnSyncImageZoomed(bound->ImageZoom());
    view->Repaint(1);
}

void Navigator::OnResizeGPU(int width, int height) { view->SetGeometry({0, 0, width, height}); }

void Navigator::OnDestroyedGPU()
{
    // The widget can be destroyed before the navigator. Clearing both pointers keeps the viewport
    // from using it and lets the destructor and event() see that it is gone.
    view->SetGPUWidget(nullptr);
    gpu = nullptr;
}

void Navigator::OnSyncViewportEffectSchemeChanged(GPU::ViewportEffect effect)
{
    GPU::FastViewport* after = bound ? bound->Viewport(0) : nullptr;
    if (!after)
        return;
    using Effect = GPU::ViewportEffect;
    switch (effect) {
    case Effect::Background:
        view->SetBackgroundColor(after->BackgroundColor());
        break;
    case Effect::Transparency:
        view->SetTransparencyPattern(thumbnailPattern(after->GetTransparencyPattern()));
        break;
    case Effect::Overlay:
        view->SetOverlayPattern(thumbnailPattern(after->GetOverlayPattern()));
        break;
    case Effect::MaskColour:
        view->SetMaskColor(after->MaskColor());
        break;
    case Effect::LinePattern:
        view->SetLinePattern(after->GetLinePattern());
        break;
    }
}

// Applies the text of the zoom box, whether typed or picked from the list. Text that isn't a
// number is ignored, and nothing is done while the list is open, as no choice has been made yet.
void Navigator::OnZoomEdit()
{
    if (!BoundWithImage() || edit->view()->isVisible())
        return;
    const QString text = edit->currentText();
    if (text == fitText) {
        bound->Fit2Viewport(false);
        // Replaces the fit wording in the box with the actual percentage, even if fitting left the
        // zoom as it was.
        OnSyncImageZoomed(bound->ImageZoom());
        bound->EmitDefferedUpdate(true);
        return;
    }
    const std::optional<double> percent = typedZoomPercent(text, locale());
    if (!percent)
        return;
    // Compares in tenths of a percent, the precision shown. A zoom of 0.33333 reads "33.3%";
    // leaving the box untouched gives 333 on both sides, so the exact zoom is kept instead of
    // becoming 0.333.
    if (roundHalfAwayToInt(*percent * 10) == roundHalfAwayToInt(bound->ImageZoom() * 1000))
        return;
    bound->SetImageZoom(*percent / 100, true);
    bound->EmitDefferedUpdate(true);
}

// The inverse of the slider step in OnSyncImageZoomed. It asks for no deferred update, since
// values stream in during a drag; OnDefferedEndDrag does that on release.
void Navigator::OnZoomSlider(int value)
{
    if (!BoundWithImage())
        return;
    bound->SetImageZoom(slider_to_zoom(double(value - slider->minimum()) / (slider->maximum() - slider->minimum())), true);
}

void Navigator::OnDefferedEndDrag()
{
    if (bound)
        bound->EmitDefferedUpdate(false);
}

void Navigator::OnZoomButtonOut()
{
    if (!BoundWithImage())
        return;
    bound->SetImageZoom(prev_zoom_step(bound->ImageZoom()), true);
    bound->EmitDefferedUpdate(true);
}

void Navigator::OnZoomButtonIn()
{
    if (!BoundWithImage())
        return;
    bound->SetImageZoom(next_zoom_step(bound->ImageZoom()), true);
    bound->EmitDefferedUpdate(true);
}

// Undoes the mapping in PlaceViewRect: from viewport pixel to thumbnail image pixel, then times
// ratio to full image pixel. With a ratio of 4, thumbnail pixel 150 becomes 600.
DPoint Navigator::ThumbnailToImage(QPointF position) const
{
    const DPoint q = view->View().viewportToImage({position.x(), position.y()});
    return {q.x * ratio.x, q.y * ratio.y};
}

// Turns left-button drags on the thumbnail into pans of the bound view. Other widgets, other
// buttons, a disabled navigator or a missing image all fall through to the base class.
bool Navigator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != gpu || !BoundWithImage() || !isEnabled())
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // Set before the pivot moves or the frame is drawn, because PlaceViewRect picks the drag
        // colour from it.
        dragging = true;
        const QPointF p = mouse->localPos();
        const DPoint q = ThumbnailToImage(p);
        const bool inside = frame.IsShown() && p.x() >= frameRect.x0 && p.x() < frameRect.x1 &&
                            p.y() >= frameRect.y0 && p.y() < frameRect.y1;
        if (!inside) {
            // A press outside the frame moves the pivot straight to that point, so no offset is
            // kept. The old frame is hidden until the bound view's signal has it placed again.
            dragOffset = {};
            frame.SetVisible(false);
            bound->SetImagePivot(q, true);
        } else {
            const DPoint pivot = bound->ImagePivot();
            // Keeps the distance from pointer to pivot so the view doesn't jump when grabbed. With
            // the pivot at 1000 and the pointer at 940 the offset is 60, and moving to 960 sets
            // the pivot to 1020.
            dragOffset = {pivot.x - q.x, pivot.y - q.y};
            PlaceViewRect();
        }
        return true;
    }
    case QEvent::MouseMove:
        if (dragging) {
            const DPoint q = ThumbnailToImage(static_cast<QMouseEvent*>(event)->localPos());
            bound->SetImagePivot({q.x + dragOffset.x, q.y + dragOffset.y}, true);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Cleared before PlaceViewRect so that the frame goes back to its normal colour. The
            // deferred update is requested only now, not on each move.
            dragging = false;
            PlaceViewRect();
            bound->EmitDefferedUpdate(false);
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void Navigator::UpdateListWidth()
{
    // The box is fixed at 80 pixels, but a translated fit entry can be longer. The list is given
    // that text's width plus 6, as its entries are not elided.
    edit->view()->setMinimumWidth(QFontMetrics(edit->view()->font()).horizontalAdvance(fitText) + 6);
    edit->updateGeometry();
}

bool Navigator::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseTrackingChange:
        if (gpu)
            gpu->setAttribute(Qt::WA_MouseTracking, testAttribute(Qt::WA_MouseTracking));
        return true;
    case QEvent::StyleChange: {
        // The caption's font is a heavier copy of the navigator's, so it must be made again when
        // the style changes, and the list width measured anew.
        QFont bold = font();
        bold.setWeight(87);
        captionLabel->setFont(bold);
        UpdateListWidth();
        return true;
    }
    case QEvent::ContextMenu:
        if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard) {
            // Returning true while the event stays ignored ends handling here and lets Qt offer
            // the mouse's menu request to the parent widget. Keyboard requests take the normal
            // route.
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

void Navigator::Retranslate()
{
    setStatusTip(tr("NAVIGATOR_HINT"));
    captionLabel->setText(tr("Navigator"));
    captionLabel->setToolTip(tr("Navigator"));
    edit->setToolTip(tr("Scaling"));
    slider->setToolTip(tr("Scaling"));
    zoomOut->setToolTip(tr("Reduce Scale"));
    zoomIn->setToolTip(tr("Increase Scale"));
    // Changing the text of the current item also overwrites the edit field, so the zoom on show is
    // saved here and put back at the end.
    const QString shown = edit->currentText();
    const QString translated = tr("Fit image");
    for (int i = 0; i < edit->count(); ++i)
        if (edit->itemText(i) == fitText)
            edit->setItemText(i, translated);
    // Must follow the loop, which finds the fit entry by its old wording. From here on OnZoomEdit
    // compares with the new one.
    fitText = translated;
    UpdateListWidth();
    const QSignalBlocker quiet(edit);
    edit->setEditText(shown);
}

} // namespace Vemra::DataView
