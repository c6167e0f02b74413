/*
 * Places the parts of the image window by hand and carries out changes of split mode, direction,
 * order, tab and divider. Modes 0 and 1 show one viewport, the latter with a row of two tabs,
 * while modes 2 and 3 show both, with a movable divider only in 2. The mode changes first store
 * the new state in the shared MultiViewport and then call Relayout, which repeats setGeometry with
 * the last rectangle. From there PlaceViewports divides what the tabs, scrollbars and rulers leave
 * over. Larger changes are enclosed in BeginUpdate and EndUpdate, with signals sent after the
 * closing call.
 */
#include "dataview/ImageWindowLayout.h"

#include "dataview/MultiViewport.h"
#include "dataview/RulerAssistant.h"
#include "dataview/SplitGeometry.h"

#include "application/VemraApplication.h"
#include "gpu/FastViewport.h"
#include "gpu/GPUWidget.h"
#include "gpu/Logging.h"
#include "gui/controls/VemraStyledPushBTab.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleCatalogue.h"
#include "style/StyleIcons.h"
#include "zoomscale/ZoomScale.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace Vemra::DataView {
namespace {

// The tabs' and captions' source texts: tab 0 and viewport 0 are "After".
constexpr const char* kTabTexts[2] = {QT_TRANSLATE_NOOP("ImageWindow", "After"), QT_TRANSLATE_NOOP("ImageWindow", "Before")};
// Marks left as dynamic properties on the progress widget itself. They are found by their exact
// text, so the spelling is part of the contract.
constexpr const char* kReshowProperty = "ReshowProgress";
constexpr const char* kRefreshProperty = "RefreshGeomety";
// What the layout adds around its children's sizes.
constexpr int kSizeReserve = 131;

GPU::GPUWidget* gpuOf(const MultiViewport* multiViewport) { return multiViewport->Widget(); }

// The pivot clamp of divided mode: only across the split axis.
int dividedPivotClamp(int direction) { return direction == 0 ? 1 : -1; }

} // namespace

void ScrollBarsJoint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor central = Style::extendedColor(Style::ImageWindowCentralWidgetColor, palette().color(QPalette::Window));
    if (Style::isModernStyle() && Style::hasShadowStyles()) {
        // Column 0 is left unpainted in the shadow styles.
        painter.fillRect(QRect(1, 0, width() - 1, height()), central);
    } else if (Style::isModernStyle()) {
        painter.fillRect(rect(), central);
    } else {
        painter.setPen(palette().color(QPalette::Midlight));
        painter.setBrush(palette().window());
        // A one-pixel outline reaches one pixel beyond the given size, so this covers all but the
        // last column and row.
        painter.drawRect(0, 0, width() - 2, height() - 2);
        painter.drawLine(0, 0, width() - 2, height() - 2);
    }
}

// The controls are children of the parent widget, which owns them; the layout only keeps pointers.
// Viewport 1 is not needed yet and is made later by ApplySplitMode.
ImageWindowLayout::ImageWindowLayout(QWidget* parent, MultiViewport* multiViewport)
    : QLayout(parent), multiViewport(multiViewport)
{
    for (int index : {0, 1}) {
        tabs[index] = new VemraStyledPushBTab(parent);
        tabs[index]->setProperty(index == 0 ? "After" : "Before", true);
        tabs[index]->setChecked(index == 0);
        SetBold(tabs[index], index == 0);
        // Hidden until ChangeSplitMode enters tabbed mode.
        tabs[index]->hide();
    }

    vertical = new QScrollBar(Qt::Vertical, parent);
    vertical->setObjectName(QStringLiteral("VertScroll"));
    vertical->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    vertical->setProperty("noScrollRightBorder", true);
    Style::setButtonShape(vertical, "ScrollBig");

    horizontal = new QScrollBar(Qt::Horizontal, parent);
    horizontal->setObjectName(QStringLiteral("HorzScroll"));
    horizontal->setProperty("noDownBorder", true);
    horizontal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Style::setButtonShape(horizontal, "ScrollBig");

    zoomBox = new QDoubleSpinBox(parent);
    zoomBox->setObjectName(QStringLiteral("ZoomBox"));
    // The box shows percent while the zoom functions use factors, so a zoom of 1 reads 100.0%.
    zoomBox->setRange(100 * min_zoom(), 100 * max_zoom());
    zoomBox->setDecimals(1);
    zoomBox->setSuffix(QStringLiteral("%"));
    zoomBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    zoomBox->setProperty("boxBorder", true);
    zoomBox->setProperty("unBoldFont", true);
    zoomBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    zoomBox->setFixedWidth(60);

    infoBar = new QHBoxLayout;
    infoBar->setObjectName(QStringLiteral("InfoBarLayout"));
    infoBar->setSpacing(0);
    infoBar->setContentsMargins(0, 0, 0, 0);
    // Makes the bar a child of this layout, so that its widgets are managed under the same parent
    // widget. It has to come before widgets are added to it.
    addChildLayout(infoBar);
    infoBar->addWidget(zoomBox);
    infoBar->addWidget(horizontal);

    joint = new ScrollBarsJoint(parent);
    joint->setObjectName(QStringLiteral("ScrollBarsJoint"));

    // In an application of another class there is no style signal to follow, and the divider's
    // colours change only with the split state.
    if (auto* application = qobject_cast<VemraApplication*>(QCoreApplication::instance()))
        connect(application, &VemraApplication::styleChanged, this, &ImageWindowLayout::UpdateSplitterColor);
}

ImageWindowLayout::~ImageWindowLayout() = default;

bool ImageWindowLayout::IsDivided() const { return multiViewport->SplitMode() == 2; }

void ImageWindowLayout::SetBold(QWidget* widget, bool bold)
{
    QFont font = widget->font();
    // Compares before setting, because setFont() triggers a font change and new size calculations.
    // Weights above 57 already count as bold.
    if ((font.weight() > 57) == bold)
        return;
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    widget->setFont(font);
}

// Adds up the fixed parts around the view. Both tabs are counted with the width of tab 1, and the
// rulers add their thickness on both axes; the view itself enters only through the constant
// reserve.
QSize ImageWindowLayout::Measure(bool minimum) const
{
    const auto size = [minimum](const QWidget* widget) { return minimum ? widget->minimumSizeHint() : widget->sizeHint(); };
    int w = 0;
    int h = 0;
    if (multiViewport->SplitMode() == 1) {
        h = size(tabs[1]).height() + 1;
        w = 2 * size(tabs[1]).width();
    }
    w += size(vertical).width();
    h += minimum ? infoBar->minimumSize().height() : infoBar->sizeHint().height();
    if (assistant && assistant->rulersShown()) {
        w += assistant->rulerThickness();
        h += assistant->rulerThickness();
    }
    return {w + kSizeReserve, h + kSizeReserve};
}

QSize ImageWindowLayout::minimumSize() const { return Measure(true); }

QSize ImageWindowLayout::sizeHint() const { return Measure(false); }

void ImageWindowLayout::setGeometry(const QRect& rect)
{
    // An empty rectangle is ignored, so the stored one stays usable for Relayout.
    if (rect.right() < rect.left() || rect.bottom() < rect.top())
        return;
    QLayout::setGeometry(rect);
    placed = rect;
    int left = rect.left();
    int top = rect.top();
    // From here right and bottom lie one past the last pixel, while QRect includes its last one: a
    // rectangle from 0 to 99 gives 100. This is why the rectangles below end at right - 1.
    int right = rect.right() + 1;
    int bottom = rect.bottom() + 1;
    const bool modern = Style::isModernStyle();
    const int m = modern ? 1 : 0;

    if (multiViewport->SplitMode() == 1) {
        // The tabs stand in the order of the split halves: tab 1 on the left, or tab 0 when
        // swapped. The second takes the odd pixel, so 401 is divided into 200 and 201.
        VemraStyledPushBTab* first = tabs[multiViewport->SplitSwapped() ? 0 : 1];
        VemraStyledPushBTab* second = tabs[multiViewport->SplitSwapped() ? 1 : 0];
        const int h = first->sizeHint().height();
        const int half = (right - left) / 2;
        first->setGeometry(left, top, half, h);
        second->setGeometry(left + half, top, right - left - half, h);
        top += h;
    }

    left += 1;
    top += 1;
    if (!modern) {
        right -= 1;
        bottom -= 1;
    }
    // With the rulers on a modern skin the scrollbars run beside the rulers, not the view.
    const int d = assistant && assistant->rulersShown() ? assistant->rulerThickness() : 0;
    const bool ruledModern = modern && d > 0;
    const int vs = vertical->sizeHint().width();
    const int hs = horizontal->sizeHint().height();
    vertical->setGeometry(
        QRect(QPoint(right - vs, top - m + (ruledModern ? d : 0)), QPoint(right - 1, bottom - hs + m - 1)));
    if (modern && Style::isShadowStyle())
        joint->setGeometry(QRect(QPoint(right - vs, bottom - hs + 1), QPoint(right - 1, bottom - 1)));
    else if (modern)
        joint->setGeometry(QRect(QPoint(right - vs, bottom - hs), QPoint(right, bottom - 1)));
    else
        joint->setGeometry(QRect(QPoint(right - vs, bottom - hs), QPoint(right - 1, bottom - 1)));
    // In the other case right and bottom keep the scrollbars' space, and it is taken off further
    // down as v and w. The rulers are thus laid out over the full area.
    if (!ruledModern)
        right -= vs;

    // A box layout skips a rectangle it already has unless it is marked dirty, so changed size
    // hints inside the bar would otherwise go unnoticed.
    infoBar->invalidate();
    infoBar->setGeometry(QRect(QPoint(left - m + (ruledModern ? d : 0), bottom - hs),
                               QPoint(right + m - 1 - (ruledModern ? hs : 0), bottom - 1)));
    if (!ruledModern)
        bottom -= hs;

    if (assistant) {
        QRect area(QPoint(left, top), QPoint(right, bottom));
        assistant->layoutRulers(area);
        // The rulers take their room at the left and top, so only these two edges are read back.
        left = area.left();
        top = area.top();
    }

    if (GPU::GPUWidget* gpu = gpuOf(multiViewport)) {
        const int v = ruledModern ? vs : 0;
        const int w = ruledModern ? hs : 0;
        // This rectangle and the size for PlaceViewports must agree: with left 1, right 500 and v
        // 0 the view covers columns 1 to 498, which is the width of 498 passed on the next line.
        gpu->setGeometry(QRect(QPoint(left, top), QPoint(right - v - 2, bottom - w - 2)));
        PlaceViewports({right - v - 1 - left, bottom - w - 1 - top});
    }
    // The progress widget is a window of its own and does not move with the view, so it is placed
    // again on each layout.
    if (progress && progress->isVisible())
        PlaceProgressWidget();
}

void ImageWindowLayout::PlaceViewports(ISize area)
{
    const int mode = multiViewport->SplitMode();
    // Only the active viewport gets a size. One that becomes active later has to be laid out then,
    // as SwitchTab does.
    if (mode == 0 || mode == 1) {
        if (FastViewport* active = multiViewport->ActiveViewport())
            active->SetGeometry({0, 0, area.width, area.height});
        return;
    }
    const bool swapped = multiViewport->SplitSwapped();
    const double fraction = mode == 2 ? multiViewport->DividerFraction() : 0.5;
    // Unswapped, viewport 1 comes first and the share passed is 1 minus the stored fraction;
    // swapped, viewport 0 comes first and the fraction is passed as it is. Mode 3 always divides
    // in the middle.
    const SplitPlacement placed = placeSplit(area, multiViewport->SplitDirection(), swapped ? fraction : 1 - fraction);
    const int first = swapped ? 0 : 1;
    for (int index : {first, 1 - first}) {
        FastViewport* viewport = multiViewport->Viewport(index);
        if (!viewport)
            continue;
        const GPU::IRect& place = index == first ? placed.first : placed.second;
        // In divided mode the two viewports show parts of one view, so each is also told its place
        // in the combined area before it gets its geometry.
        if (mode == 2) {
            const ISize size{place.width(), place.height()};
            multiViewport->PlaceViewport(index, size, multiViewport->CombinedRect(index, size, placed.total));
        }
        viewport->SetGeometry(place);
    }
    multiViewport->DividerViewport()->SetGeometry(placed.divider);
    // The line runs along the middle pixel of the strip.
    GPU::Decoration& line = multiViewport->DividerLine();
    line.BeginUpdate();
    if (multiViewport->SplitDirection() == 0)
        line.SetLine(1, 1, 0, 1, area.height);
    else
        line.SetLine(1, 0, 1, area.width, 1);
    line.EndUpdate();
}

void ImageWindowLayout::Relayout()
{
    // Before the first setGeometry there is no rectangle to repeat, and nothing happens.
    if (placed.isValid())
        setGeometry(placed);
}

// Packs order and direction into 0 to 3 so that one comparison detects a change of either: swapped
// adds 1 and a non-zero direction 2.
int ImageWindowLayout::SplitKind() const
{
    return (multiViewport->SplitSwapped() ? 1 : 0) + 2 * (multiViewport->SplitDirection() != 0 ? 1 : 0);
}

// Works out which viewport held the current view, leaves divided mode if needed and then lets
// ApplySplitMode build the new arrangement. Both setters run first, as the layout reads mode and
// direction back from the MultiViewport.
void ImageWindowLayout::ChangeSplitMode(int mode, int direction)
{
    multiViewport->BeginUpdate();
    const int oldMode = multiViewport->SplitMode();
    multiViewport->SetSplitMode(mode);
    multiViewport->SetSplitDirection(direction);
    // In tabbed mode the view on show is that of the current tab; in the other modes viewport 0 is
    // taken as the source.
    int previous = oldMode == 1 ? currentTab : 0;
    if (oldMode == 2 && mode != 2) {
        multiViewport->LeaveDivided();
        previous = 0;
    }
    if (mode == 2 || mode == 3) {
        ApplySplitMode(mode, multiViewport->ActiveIndex(), previous);
        // After ApplySplitMode, which may only now have created viewport 1; before that it could
        // not be given a caption.
        SetCaptionsVisible(true);
        tabs[0]->hide();
        tabs[1]->hide();
    } else if (mode == 1) {
        ApplySplitMode(1, currentTab, previous);
        tabs[0]->show();
        tabs[1]->show();
        SetCaptionsVisible(false);
    } else {
        ApplySplitMode(mode, 0, previous);
        tabs[0]->hide();
        tabs[1]->hide();
        SetCaptionsVisible(false);
    }
    multiViewport->ReapplyViews();
    if (assistant)
        assistant->viewportsChanged();
    multiViewport->EndUpdate();
    emit multiViewport->SetBaseImage();
    multiViewport->EmitViewportMoved();
}

void ImageWindowLayout::ApplySplitMode(int mode, int index, int previousIndex)
{
    // The second viewport is created on first need and then kept, also when mode 0 returns; later
    // changes only hide or show it.
    if (mode != 0 && !multiViewport->Viewport(1)) {
        auto* before = new FastViewport;
        before->setObjectName(QStringLiteral("ImageWindowSlaveViewport"));
        before->setVisible(index == 1);
        before->SetBackgroundColor(multiViewport->Viewport(0)->BackgroundColor());
        multiViewport->SetViewport(1, before);
    }
    multiViewport->SetActiveIndex(index);
    if (mode == 0 || mode == 1) {
        // Hands the view of the one shown so far to the one about to be shown; with the same
        // viewport there is nothing to hand over.
        if (index != previousIndex)
            multiViewport->SyncRequested(previousIndex, index);
        for (int i : {0, 1})
            if (FastViewport* viewport = multiViewport->Viewport(i))
                viewport->setVisible(i == index);
    } else {
        // Remembered so that the next UpdateSplitKind does not take the present arrangement for a
        // change.
        splitKind = SplitKind();
        if (mode == 3) {
            multiViewport->SyncRequested(previousIndex, kNoViewport);
        } else {
            // The clamps have to fit the split direction before the two views are joined.
            for (int i : {0, 1})
                multiViewport->Viewport(i)->View().setPivotClamp(dividedPivotClamp(multiViewport->SplitDirection()));
            multiViewport->EnterDivided(previousIndex);
        }
        multiViewport->Viewport(0)->show();
        multiViewport->Viewport(1)->show();
    }
    // Tabbed mode too: the tab row takes its place, and the viewport now on show may never
    // have been laid out at the present size.
    Relayout();
}

// Captions are restyled in any case, but the costlier layout runs only when the kind has changed
// and the window is visible.
void ImageWindowLayout::UpdateSplitKind()
{
    const int kind = SplitKind();
    const bool changed = kind != splitKind;
    splitKind = kind;
    UpdateCaptionStyles();
    if (changed && Window()->isVisible())
        Relayout();
}

void ImageWindowLayout::UpdateAssistant()
{
    if (!assistant)
        return;
    const bool divided = multiViewport->SplitMode() == 2;
    assistant->update(true, divided, divided, divided);
}

void ImageWindowLayout::ChangeSplitDirection(int direction)
{
    if (direction == multiViewport->SplitDirection())
        return;
    multiViewport->SetSplitDirection(direction);
    // With one viewport on show the direction is only stored; it takes effect when mode 2 or 3 is
    // entered.
    if (multiViewport->SplitMode() <= 1)
        return;
    if (multiViewport->SplitMode() == 2)
        for (int i : {0, 1})
            multiViewport->Viewport(i)->View().setPivotClamp(dividedPivotClamp(direction));
    multiViewport->BeginUpdate();
    UpdateSplitKind();
    multiViewport->EndUpdate();
    UpdateAssistant();
    multiViewport->EmitViewportMoved();
    multiViewport->EmitDefferedUpdate(false);
}

// Swaps the sides of the two viewports. In tabbed mode only the tab buttons trade places, and in
// mode 0 the choice is just stored.
void ImageWindowLayout::ChangeSplitSwapped(bool swapped)
{
    if (swapped == multiViewport->SplitSwapped())
        return;
    multiViewport->SetSplitSwapped(swapped);
    const int mode = multiViewport->SplitMode();
    if (mode == 0)
        return;
    if (mode == 1) {
        if (Window()->isVisible()) {
            multiViewport->BeginUpdate();
            Relayout();
            multiViewport->EndUpdate();
        }
        return;
    }
    multiViewport->BeginUpdate();
    // Keeps the divider where it is on screen. At 0.3 unswapped PlaceViewports passes 1 - 0.3 =
    // 0.7; after the swap the fraction is 0.7 and is passed directly.
    if (mode == 2)
        multiViewport->SetDividerFraction(1 - multiViewport->DividerFraction());
    UpdateSplitKind();
    if (mode == 2)
        multiViewport->ReapplyViews();
    multiViewport->EndUpdate();
    UpdateAssistant();
    multiViewport->EmitViewportMoved();
    multiViewport->EmitDefferedUpdate(false);
}

void ImageWindowLayout::CheckTab(int index)
{
    // Outside tabbed mode this chooses the tab that ChangeSplitMode will open with. Within it only
    // the check mark is set, as currentTab has to stay the old tab until SwitchTab has used it.
    if (multiViewport->SplitMode() != 1) {
        SetBold(tabs[currentTab], false);
        SetBold(tabs[index], true);
        currentTab = index;
    }
    tabs[index]->setChecked(true);
}

void ImageWindowLayout::SwitchTab(int index)
{
    multiViewport->BeginUpdate();
    // Off before on, so that choosing the tab already shown leaves it bold.
    SetBold(tabs[currentTab], false);
    SetBold(tabs[index], true);
    const int old = currentTab;
    currentTab = index;
    // Has to come before Relayout, which gives the area to the active viewport alone.
    multiViewport->SetActiveIndex(index);
    multiViewport->SyncRequested(old, index);
    for (int i : {0, 1})
        if (FastViewport* viewport = multiViewport->Viewport(i))
            viewport->setVisible(i == index);
    // The newly shown viewport takes the window's area.
    Relayout();
    multiViewport->ReapplyViews();
    multiViewport->EndUpdate();
    emit multiViewport->SetBaseImage();
}

void ImageWindowLayout::BeginDividerDrag(QPoint position)
{
    dragging = true;
    dragStart = position;
    // Each drag step is measured from this starting state and not from the step before, so
    // clamping and rounding do not add up and the divider returns with the pointer.
    dragStartFraction = multiViewport->DividerFraction();
}

void ImageWindowLayout::DragTo(QPoint position)
{
    const GPU::GPUWidget* gpu = gpuOf(multiViewport);
    if (!gpu) {
        MoveDivider(0.5);
        return;
    }
    const bool sideBySide = multiViewport->SplitDirection() == 0;
    const QPoint delta = position - dragStart;
    // Only movement along the split axis counts, against the view's width when side by side and
    // its height when stacked.
    MoveDivider(dividerFractionAfterDrag(dragStartFraction, multiViewport->SplitSwapped(),
                                         sideBySide ? delta.x() : delta.y(), sideBySide ? gpu->width() : gpu->height()));
}

void ImageWindowLayout::DragDivider(QPoint position) { DragTo(position); }

void ImageWindowLayout::EndDividerDrag(QPoint position)
{
    // The last position is applied while the drag still counts as running.
    DragTo(position);
    dragging = false;
}

// Fractions are clamped first, and differences up to 1e-6 are dropped, so a drag held against the
// limit causes no layouts. In other modes, or with the window hidden, the value is stored for the
// next layout.
void ImageWindowLayout::MoveDivider(double fraction)
{
    fraction = clampDividerFraction(fraction);
    if (std::abs(fraction - multiViewport->DividerFraction()) <= 1e-6)
        return;
    multiViewport->SetDividerFraction(fraction);
    if (multiViewport->SplitMode() == 2 && Window()->isVisible())
        Relayout();
}

void ImageWindowLayout::SetCaptionsVisible(bool visible)
{
    // The line's colour depends on the split mode, which may have changed between two
    // modes that both show the divider: it is refreshed whenever the divider shows.
    if (visible)
        UpdateSplitterColor();
    // A change between modes 2 and 3 ends here: the captions are already shown, but their corners
    // may have to change.
    if (visible == captionsVisible) {
        UpdateCaptionStyles();
        return;
    }
    captionsVisible = visible;
    SetCaptions();
    UpdateCaptionStyles();
    FastViewport* divider = multiViewport->DividerViewport();
    if (divider->isHidden() == visible)
        divider->setVisible(visible);
    if (multiViewport->DividerLine().IsShown() != visible)
        multiViewport->DividerLine().SetVisible(visible);
}

void ImageWindowLayout::SetCaptions()
{
    const bool shown = captionsVisible && multiViewport->SplitMode() > 1;
    // Outside the split modes an empty text removes the caption.
    for (int index : {0, 1})
        if (FastViewport* viewport = multiViewport->Viewport(index))
            viewport->SetCaption(shown ? QCoreApplication::translate("ImageWindow", kTabTexts[index]) : QString());
}

// Each caption sits in the outer corner of its viewport.
void ImageWindowLayout::UpdateCaptionStyles()
{
    if (!captionsVisible || multiViewport->SplitMode() <= 1)
        return;
    // Unswapped and side by side, viewport 1 is on the left with its caption at the bottom left,
    // and viewport 0 has its at the bottom right. Stacked, viewport 1 is on top with its caption
    // at the top left, and viewport 0 keeps the bottom left.
    const int first = multiViewport->SplitSwapped() ? 0 : 1;
    const bool sideBySide = multiViewport->SplitDirection() == 0;
    for (int index : {0, 1}) {
        FastViewport* viewport = multiViewport->Viewport(index);
        if (!viewport)
            continue;
        int alignment = Qt::AlignLeft | Qt::AlignBottom;
        if (sideBySide && index != first)
            alignment = Qt::AlignRight | Qt::AlignBottom;
        else if (!sideBySide && index == first)
            alignment = Qt::AlignLeft | Qt::AlignTop;
        GPU::CaptionStyle style = viewport->GetCaptionStyle();
        if (style.alignment != alignment) {
            style.alignment = alignment;
            viewport->SetCaptionStyle(style);
        }
    }
}

void ImageWindowLayout::UpdateSplitterColor()
{
    multiViewport->DividerViewport()->SetBackgroundColor(Window()->palette().color(QPalette::Window));
    // In mode 3 the line gets the disabled colour, as the divider cannot be moved there.
    const int role = IsDivided() ? Style::ViewportSplitterLine : Style::ViewportSplitterLineDisabled;
    GPU::Decoration& line = multiViewport->DividerLine();
    line.BeginUpdate();
    // Shape 1 is the line that PlaceViewports sets under the same number.
    line.SetShapeColor(1, Style::extendedColor(role, QColor()));
    line.EndUpdate();
}

void ImageWindowLayout::RetranslateTabs()
{
    for (int index : {0, 1})
        tabs[index]->setText(QCoreApplication::translate("ImageWindow", kTabTexts[index]));
    // Captions use the same texts as the tabs, so they have to be translated along with them.
    if (captionsVisible && multiViewport->SplitMode() > 1)
        SetCaptions();
}

// Takes a widget to float over the view, or null for none. A previous one is hidden and loses its
// pending reshow mark, but it is not deleted.
void ImageWindowLayout::SetProgressWidget(QWidget* widget)
{
    if (progress && progress != widget) {
        progress->setProperty(kReshowProperty, QVariant());
        if (!progress->isHidden())
            progress->hide();
    }
    if (!widget) {
        progress = nullptr;
        return;
    }
    // The widget's own layout must belong to the widget itself; otherwise it is refused with a log
    // entry.
    if (QLayout* own = widget->layout(); own && own->parentWidget() != widget) {
        qCCritical(dataViewLog, "ProgressWidget has parent layout\n");
        return;
    }
    progress = widget;
    widget->hide();
    const Qt::WindowFlags floating = Qt::Tool | Qt::FramelessWindowHint;
    // Setting window flags hides a widget and can recreate its native window, so it is done only
    // when they differ.
    if (widget->windowFlags() != floating) {
        widget->setWindowFlags(floating);
        widget->setAttribute(Qt::WA_MacNoShadow);
    }
}

void ImageWindowLayout::ReshowProgressWidget()
{
    if (!progress || !progress->isHidden())
        return;
    // A floating window would appear on its own without its owner, so only the wish to show it is
    // noted.
    if (!Window()->isVisible()) {
        progress->setProperty(kReshowProperty, true);
        return;
    }
    progress->setProperty(kReshowProperty, QVariant());
    progress->setProperty(kRefreshProperty, true);
    progress->show();
    // With a layout of its own the widget is only marked for a new layout here, and the refresh
    // property stays set until PlaceProgressWidget clears it.
    if (QLayout* own = progress->layout())
        own->invalidate();
    else
        PlaceProgressWidget();
    progress->raise();
}

void ImageWindowLayout::PlaceProgressWidget()
{
    if (!progress)
        return;
    progress->setProperty(kRefreshProperty, QVariant());
    const GPU::GPUWidget* gpu = gpuOf(multiViewport);
    if (!gpu)
        return;
    // Global coordinates, since the widget is a top-level window: it starts at the view's top left
    // corner and spans its width.
    const QRect place(gpu->mapToGlobal(QPoint(0, 0)),
                      QSize(gpu->width(), progressWidgetHeight(progress->sizeHint().height())));
    if (progress->geometry() != place)
        progress->setGeometry(place);
}

void ImageWindowLayout::PaintBackground(QPaintEvent* event)
{
    // A painter may be opened on the window only during its paint event, so this has to be called
    // from there. The clip limits the fill to the region being repainted.
    QPainter painter(Window());
    painter.setClipRegion(event->region());
    painter.fillRect(Window()->rect(), Window()->palette().window());
}

} // namespace Vemra::DataView
