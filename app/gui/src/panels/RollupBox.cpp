/*
 * Collapses and expands a box under a clickable header by fixing the height of the whole box. A
 * widget added as a child after construction is moved into the content area and becomes the
 * content. A header click or the expander goes through OnExpandToggled to doExpand, which either
 * sets the final height or starts an animation that feeds applyFixedHeight step by step. The
 * resulting resize of the content area comes back through eventFilter, which places the content.
 * The updating flag marks the box's own changes, so that they are taken neither for new content
 * nor for a content resize.
 */
#include "gui/panels/RollupBox.h"

#include "gui/WidgetHelpers.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleCatalogue.h"
#include "style/StyleIcons.h"
#include "style/UiScale.h"

#include <QCheckBox>
#include <QChildEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace Vemra::GUI {

namespace {

// The navigator is too costly to redraw at every step of the animation: a box holding it
// switches at once and hides it while collapsed.
QWidget* navigatorIn(QWidget* box)
{
    return box->findChild<QWidget*>(QStringLiteral("mainNavigator"));
}

} // namespace

RollupHeaderWidget::RollupHeaderWidget(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(18);
    setAutoFillBackground(true);
    applyHeaderPalette();
}

void RollupHeaderWidget::applyHeaderPalette()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Style::extendedColor(Style::RollupHeaderTextColor, p.color(QPalette::WindowText)));
    p.setColor(QPalette::Window, Style::extendedColor(Style::RollupHeaderColor, p.color(QPalette::Window)));
    setPalette(p);
}

// The colours are stored in the widget's own palette, so they have to be set again after a style
// change. setPalette sends PaletteChange, not StyleChange, so this does not call itself.
bool RollupHeaderWidget::event(QEvent* event)
{
    if (event->type() == QEvent::StyleChange)
        applyHeaderPalette();
    return QWidget::event(event);
}

void cAnimationHelper::updateCurrentValue(const QVariant& value)
{
    // QVariantAnimation also computes a value when its start or end value is set while stopped;
    // such values must not move the box. The last step still arrives in the Running state, so the
    // end height is applied.
    if (state() != QAbstractAnimation::Running)
        return;
    if (auto* box = qobject_cast<RollupBox*>(parent()))
        box->applyFixedHeight(value.toInt());
}

RollupBox::RollupBox(QWidget* parent) : QWidget(parent)
{
    // Children made here are parts of the box, not its content (updating is still set).
    heightAnimation = new cAnimationHelper(this);
    caption = new QLabel(this);
    menu = new QToolButton(this);
    expander = new QToolButton(this);
    headerWidget = new RollupHeaderWidget(this);
    contentArea = new QWidget(this);
    check = new QCheckBox(this);
    heightAnimation->setEasingCurve(QEasingCurve::InQuint);
    Style::setIgnoreScale(this, true, false);

    QFont bold = caption->font();
    bold.setWeight(QFont::Bold);
    caption->setFont(bold);
    menu->setFocusPolicy(Qt::NoFocus);
    menu->setPopupMode(QToolButton::InstantPopup);
    menu->hide();
    expander->setFocusPolicy(Qt::NoFocus);
    expander->setCheckable(true);
    expander->setChecked(expanded);
    contentArea->setContentsMargins(4, 4, 4, 4);
    contentArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contentArea->setFocusPolicy(Qt::NoFocus);
    contentArea->installEventFilter(this);
    headerWidget->setObjectName(QStringLiteral("__RollupHeader__"));
    headerWidget->installEventFilter(this);
    check->hide();
    check->setChecked(true);
    Style::applyStyleScale(headerWidget, false);

    auto* headerLayout = new QHBoxLayout(headerWidget);
    headerLayout->setContentsMargins(10, 0, 10, 0);
    headerLayout->setSpacing(10);
    headerLayout->addWidget(check);
    headerLayout->addWidget(caption);
    headerLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    headerLayout->addWidget(menu);
    headerLayout->addWidget(expander);
    Style::scaleLayout(headerLayout, Style::styleScale());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerWidget);
    if (Style::isModernStyle()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(line);
    }
    layout->addWidget(contentArea);
    applyFixedHeight(expanded ? expandedHeight() : collapsedHeight());

    Style::setStyledIcon(expander, "Docking/expander", "None", QSize());
    Style::setStyledIcon(menu, "Docking/menu_c", "None", QSize());

    connect(expander, &QToolButton::toggled, this, &RollupBox::OnExpandToggled);
    // clicked reports user clicks and not setChecked, so RollupBox::setChecked changes the state
    // without emitting CheckClicked.
    connect(check, &QCheckBox::clicked, this, [this](bool v) {
        check->setChecked(v);
        contentArea->setEnabled(v);
        emit CheckClicked(v);
    });
    updating = false;
}

QString RollupBox::text() const
{
    return caption->text();
}

void RollupBox::setText(const QString& text)
{
    caption->setText(text);
}

void RollupBox::setChecked(bool checked)
{
    check->setChecked(checked);
    contentArea->setEnabled(checked);
}

int RollupBox::collapsedHeight() const
{
    return headerWidget->minimumHeight();
}

// Header plus content plus margins: with a header of 18, margins of 4 and a content minimum height
// of 100, this gives 100 + 8 + 18 = 126. A minimum height of 0 counts as unset and the size hint
// is used. Without content the result equals the collapsed height.
int RollupBox::expandedHeight() const
{
    int height = 0;
    if (content) {
        height = content->minimumHeight() > 0 ? content->minimumHeight() : content->sizeHint().height();
        const QMargins margins = contentArea->contentsMargins();
        height += margins.top() + margins.bottom();
    }
    return height + collapsedHeight();
}

void RollupBox::applyFixedHeight(int height)
{
    if (QWindow* native = windowHandle()) {
        // The old minimum is dropped first, so that it never exceeds a smaller new maximum.
        native->setMinimumHeight(0);
        native->setMaximumHeight(height);
    }
    setFixedHeight(height);
}

void RollupBox::placeContent()
{
    if (!content)
        return;
    // Restoring the earlier value, not false, keeps the flag set when this runs inside childEvent,
    // which still needs it.
    const bool wasUpdating = updating;
    updating = true;
    content->setGeometry(contentArea->contentsRect());
    updating = wasUpdating;
}

void RollupBox::OnExpandToggled(bool val)
{
    if (val == expanded)
        return;
    // Sent before the state changes, and only for a user action: direct calls to doExpand skip it.
    emit expandClicked(val);
    doExpand(val, true);
}

void RollupBox::doExpand(bool val, bool animate)
{
    const bool changed = val != expanded;
    expanded = val;
    {
        // Without the blocker, toggled would call OnExpandToggled again. The header click needs
        // this line, as it does not touch the expander itself.
        const QSignalBlocker blocker(expander);
        expander->setChecked(val);
    }
    QWidget* navigator = navigatorIn(this);
    if (!val && navigator) {
        navigator->hide();
        qCDebug(guiLogCategory) << "mainNavigator hided";
    }
    heightAnimation->stop();
    // The start is the full height of the opposite state, even if a running animation was stopped
    // halfway.
    const int start = val ? collapsedHeight() : expandedHeight();
    const int end = val ? expandedHeight() : collapsedHeight();
    const bool animated = animate && changed && !navigator;
    if (animated) {
        heightAnimation->setStartValue(start);
        heightAnimation->setEndValue(end);
        heightAnimation->start();
    } else {
        applyFixedHeight(end);
        if (val && navigator) {
            navigator->show();
            qCDebug(guiLogCategory) << "mainNavigator showed";
        }
    }
    // Sent when the animation starts, not when it ends; the second argument tells listeners that
    // the height is still moving. It is also sent if the state was the same.
    emit expandChanged(expanded, animated);
}

void RollupBox::childEvent(QChildEvent* event)
{
    // A child created with the box as parent is still under construction here, so only its being a
    // widget can be relied on, not its final class.
    QWidget* child = event->child()->isWidgetType() ? static_cast<QWidget*>(event->child()) : nullptr;
    if (updating || event->type() != QEvent::ChildAdded || !child) {
        QWidget::childEvent(event);
        return;
    }
    event->accept();
    updating = true;
    // The box holds one content widget: a new one replaces the old, which is deleted later from
    // the event loop. Its filter goes first, so that its last events no longer reach the box.
    if (content) {
        content->removeEventFilter(this);
        content->hide();
        content->setParent(nullptr);
        content->deleteLater();
    }
    content = child;
    child->setParent(contentArea);
    child->show();
    child->installEventFilter(this);
    if (expanded) {
        const int height = expandedHeight();
        // An unchanged height causes no resize, so eventFilter would not place the new content; it
        // is placed here instead. While collapsed, placing waits for the next expansion.
        if (height == minimumHeight() && height == maximumHeight())
            content->setGeometry(contentArea->contentsRect());
        else
            applyFixedHeight(height);
    }
    updating = false;
}

bool RollupBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == headerWidget && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && headerWidget->isEnabled()) {
        OnExpandToggled(!expanded);
        return true;
    }
    if (event->type() == QEvent::Resize && expanded) {
        const bool animating = heightAnimation->state() == QAbstractAnimation::Running;
        // During expansion the content is left alone until the end value is reached, which spares
        // it a new layout at each step. During a collapse expanded is already false, so it keeps
        // its size and is merely cut off.
        if (watched == contentArea && content &&
            !(animating && heightAnimation->currentValue() != heightAnimation->endValue())) {
            placeContent();
            return true;
        }
        // The content changed its own size, so the box follows. Sizes set by placeContent are
        // excluded by updating.
        if (watched == content && !updating && !animating)
            applyFixedHeight(expandedHeight());
    }
    return QWidget::eventFilter(watched, event);
}

bool RollupBox::event(QEvent* event)
{
    if (event->type() == QEvent::StyleChange) {
        Style::updateGeometryRecursive(contentArea);
        applyFixedHeight(expanded ? expandedHeight() : collapsedHeight());
        if (content)
            content->update();
    }
    return QWidget::event(event);
}

} // namespace Vemra::GUI
