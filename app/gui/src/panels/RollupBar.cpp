/*
 * A bar that shows a panel beside its button when expanded and, when collapsed, opens it in a
 * pop-up while the pointer hovers. There is a single panel, which moves between the bar's layout
 * and the pop-up's container. Clicks on the bar's own or external buttons end in setExpanded(),
 * which takes the panel back from the pop-up before hiding it. Enter and leave events start and
 * stop two timers, and these open and close the pop-up.
 */
#include "gui/panels/RollupBar.h"

#include "gui/WidgetHelpers.h"
#include "style/StyleIcons.h"
#include "style/UiScale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QToolButton>

namespace Vemra::GUI {

namespace {

// Set when a bar without external buttons was just collapsed (usually by its own button,
// under the pointer): the next hover must not open the pop-up at once. Shared by all bars.
bool justCollapsed = false;

QBoxLayout* boxLayoutOf(QWidget* widget)
{
    // The cast is unchecked and relies on the constructor, which gives the bar a QBoxLayout; no
    // other layout may be installed.
    return static_cast<QBoxLayout*>(widget->layout());
}

} // namespace

// The button and the bar's layout must exist before the last two calls, as setArea() turns that
// layout and setWidget() adds the panel to it. The container is a child for ownership but a window
// of its own through the Popup flag.
RollupBar::RollupBar(QWidget* parent, int side, QWidget* panel)
    : QWidget(parent), container(new QWidget(this, Qt::Popup | Qt::FramelessWindowHint)),
      button(new QToolButton(this))
{
    auto* containerLayout = new QBoxLayout(QBoxLayout::LeftToRight, container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(0);

    button->setObjectName(QStringLiteral("rollupBtn"));
    button->setCheckable(false);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty("vemraShape", QStringLiteral("None"));
    connect(button, &QToolButton::clicked, this, &RollupBar::my_rollupBtn_clicked);
    expandedBrush = collapsedBrush = button->palette().brush(QPalette::Window);

    Style::setIgnoreScale(this, true, false);
    auto* layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Ties the bar's minimum and maximum size to its content, so it shrinks to the button once the
    // panel is hidden.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout->addWidget(button);
    // The pop-up is a separate window, so the bar learns through this filter when the pointer
    // enters or leaves it.
    container->installEventFilter(this);

    showTimer.setSingleShot(true);
    // The delays let the pointer brush past without opening the pop-up, and leave it 350 ms to
    // come back before the pop-up closes.
    showTimer.setInterval(250);
    connect(&showTimer, &QTimer::timeout, this, &RollupBar::showPopup);
    hideTimer.setSingleShot(true);
    hideTimer.setInterval(350);
    connect(&hideTimer, &QTimer::timeout, this, &RollupBar::hidePopup);

    setArea(side);
    setWidget(panel);
}

// Child widgets are destroyed later, by the base class, when the members declared here are already
// gone. Signals and filtered events must therefore stop arriving now. External buttons may outlive
// the bar altogether.
RollupBar::~RollupBar()
{
    showTimer.stop();
    hideTimer.stop();
    showTimer.disconnect(this);
    hideTimer.disconnect(this);
    button->disconnect(this);
    if (first)
        first->disconnect(this);
    if (second)
        second->disconnect(this);
    container->removeEventFilter(this);
    qCDebug(guiLogCategory) << "~RollupBar() exec";
}

// The picture points where the panel will go on the next click: on the left side, "left" to fold
// it away and "right" to bring it out.
QIcon RollupBar::buttonIcon(bool forExpanded) const
{
    const char* direction = nullptr;
    switch (side) {
    case LeftSide:
        direction = forExpanded ? "left" : "right";
        break;
    case RightSide:
        direction = forExpanded ? "right" : "left";
        break;
    case TopSide:
        direction = forExpanded ? "top" : "bottom";
        break;
    case BottomSide:
        direction = forExpanded ? "bottom" : "top";
        break;
    default:
        return QIcon();  // no picture is drawn for a bar without a side
    }
    return Style::styleIcon(QStringLiteral("png/expand_to_") + QLatin1String(direction));
}

void RollupBar::updateButtonLook()
{
    button->setIcon(buttonIcon(expanded));
    if (sharedExternalButton())
        first->setIcon(button->icon());
}

void RollupBar::applyBackground()
{
    QPalette palette = button->palette();
    palette.setBrush(QPalette::Window, expanded ? expandedBrush : collapsedBrush);
    button->setPalette(palette);
    // Without auto fill, the button's Window brush would not be painted.
    button->setAutoFillBackground(true);
}

void RollupBar::setArea(int newSide)
{
    if (newSide == side)
        return;
    side = newSide;
    // The button is the first entry in the layout, so the direction decides where it sits: at the
    // left edge for LeftSide, right for RightSide, top for TopSide and bottom for BottomSide.
    QBoxLayout::Direction direction = QBoxLayout::LeftToRight;
    switch (side) {
    case RightSide:
        direction = QBoxLayout::RightToLeft;
        break;
    case TopSide:
        direction = QBoxLayout::TopToBottom;
        break;
    case BottomSide:
        direction = QBoxLayout::BottomToTop;
        break;
    default:
        break;
    }
    boxLayoutOf(this)->setDirection(direction);
    const bool vertical = side == LeftSide || side == RightSide;
    // The thickness follows the content while the length stretches along the side.
    const QSizePolicy policy = vertical ? QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding)
                                        : QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSizePolicy(policy);
    button->setSizePolicy(policy);
    updateButtonLook();
}

void RollupBar::setWidget(QWidget* newPanel)
{
    if (newPanel == panel)
        return;
    if (panel) {
        if (expanded)
            panel->hide();
        // The old panel may sit in either layout, so it is removed from both. The bar owns its
        // panel and deletes a replaced one.
        boxLayoutOf(this)->removeWidget(panel);
        container->layout()->removeWidget(panel);
        panel->deleteLater();
    }
    panel = newPanel;
    if (panel) {
        panel->setParent(this);
        // A new panel starts in the bar even when collapsed; the next pop-up fetches it from
        // there.
        boxLayoutOf(this)->addWidget(panel);
        panel->setVisible(expanded);
    }
}

// Without a panel only the state, the look and the signal change.
void RollupBar::setExpanded(bool e)
{
    if (panel) {
        const bool twoButtons = external && !sharedExternalButton();
        if (e) {
            // The panel may still be in the pop-up from an earlier hover and has to return before
            // the container is hidden below.
            if (panel->parentWidget() == container) {
                container->layout()->removeWidget(panel);
                panel->setParent(this);
                boxLayoutOf(this)->addWidget(panel);
            }
            // With external buttons, the bar's own button serves just the collapsed state; while
            // expanded, an external one takes over.
            if (collapsible && external) {
                button->hide();
                if (twoButtons) {
                    first->show();
                    second->hide();
                }
            }
            panel->show();
        } else {
            panel->hide();
            if (collapsible && external) {
                button->show();
                if (twoButtons) {
                    first->hide();
                    second->show();
                }
            }
            if (!external)
                justCollapsed = true;
        }
        if (container->isVisible())
            container->hide();
    }
    // Set before the next two calls, as both choose their icon or brush by it.
    expanded = e;
    updateButtonLook();
    applyBackground();
    emit expandChanged(e);
}

void RollupBar::setBrushes(const QBrush& whenExpanded, const QBrush& whenCollapsed)
{
    expandedBrush = whenExpanded;
    collapsedBrush = whenCollapsed;
    applyBackground();
}

void RollupBar::setCollapsible(bool c)
{
    collapsible = c;
    if (!external) {
        button->setVisible(c);
    } else {
        // The same visibility rules as in setExpanded(): own button when collapsed, the first
        // external when expanded, the second when collapsed. A shared external button stays
        // visible in both states.
        button->setVisible(c && !expanded);
        if (sharedExternalButton()) {
            first->setVisible(c);
        } else {
            first->setVisible(c && expanded);
            second->setVisible(c && !expanded);
        }
    }
    // A bar that cannot be collapsed must not stay collapsed, since its buttons were just hidden
    // and could not open it again.
    if (!c && !expanded)
        setExpanded(true);
}

void RollupBar::setExternalButtons(QAbstractButton* a, QAbstractButton* b)
{
    if (first)
        first->disconnect(this);
    if (second)
        second->disconnect(this);
    // A single button given in either place serves for both roles; two nulls mean that the bar's
    // own button does the work alone.
    first = a ? a : b;
    second = b ? b : a;
    external = first != nullptr;
    if (!external)
        return;
    connect(first, &QAbstractButton::clicked, this, &RollupBar::my_rollupBtn_clicked);
    first->setProperty("vemraShape", QStringLiteral("None"));
    // A shared button is connected once. A second connection would toggle twice per click and
    // change nothing.
    if (first == second) {
        first->setIcon(button->icon());
        return;
    }
    connect(second, &QAbstractButton::clicked, this, &RollupBar::my_rollupBtn_clicked);
    second->setProperty("vemraShape", QStringLiteral("None"));
    // The first button is the one seen while expanded, so it carries the picture for folding.
    first->setIcon(buttonIcon(true));
    second->setIcon(buttonIcon(false));
}

void RollupBar::my_rollupBtn_clicked()
{
    setExpanded(!expanded);
}

void RollupBar::enterEvent(QEvent*)
{
    if (expanded)
        return;
    // Coming back from the pop-up to the bar cancels a pending close.
    hideTimer.stop();
    if (container->isVisible() || !window()->isActiveWindow())
        return;
    // One hover is swallowed after a collapse, and the flag is spent with it.
    if (justCollapsed) {
        justCollapsed = false;
        return;
    }
    showTimer.start();
}

void RollupBar::leaveEvent(QEvent*)
{
    if (expanded)
        return;
    showTimer.stop();
    startHideWhenOutside();
}

void RollupBar::startHideWhenOutside()
{
    // If a menu or drop-down list opened from the panel is the active pop-up, the pointer may
    // leave without closing the panel beneath it.
    if (!container->isVisible() || QApplication::activePopupWidget() != container)
        return;
    // The pointer may just have crossed from the bar to the pop-up or back, so its real position
    // is checked against both before the close timer starts.
    const QPoint cursor = QCursor::pos();
    const bool inBar = rect().contains(mapFromGlobal(cursor));
    const bool inPopup = container->rect().contains(container->mapFromGlobal(cursor));
    if (!inBar && !inPopup)
        hideTimer.start();
}

bool RollupBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == container) {
        switch (event->type()) {
        case QEvent::Enter:
            hideTimer.stop();
            break;
        case QEvent::Leave:
            startHideWhenOutside();
            break;
        case QEvent::ContextMenu:
        case QEvent::StatusTip:
            // Events do not propagate beyond a window, so the pop-up's context menu and status tip
            // requests are passed on to the bar's parent by hand.
            if (parentWidget())
                QCoreApplication::sendEvent(parentWidget(), event);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RollupBar::showPopup()
{
    if (expanded || container->isVisible())
        return;
    if (panel) {
        // After an earlier hover the panel is still in the container and need not move.
        if (panel->parentWidget() == this) {
            boxLayoutOf(this)->removeWidget(panel);
            panel->setParent(container);
            container->layout()->addWidget(panel);
        }
        panel->show();
    }
    const int W = width(), H = height();
    // The panel may just have changed its parent, so geometry is refreshed before the size hint is
    // read.
    Style::updateGeometryRecursive(container);
    const QSize hint = container->sizeHint();
    const int w = hint.width(), h = hint.height();
    QSize size = hint;
    QPoint at(0, 0);
    // The pop-up takes the bar's length and its own hint for the depth. Example: a left bar of
    // 20x400 and a hint of 200x300 give a 200x400 pop-up at x = 19, overlapping the bar by one
    // pixel so the pointer meets no gap. With external buttons it starts at x = 0 and covers the
    // bar instead.
    switch (side) {
    case LeftSide:
        size = QSize(w, H);
        at = external ? QPoint(0, 0) : QPoint(W - 1, 0);
        break;
    case RightSide:
        size = QSize(w, H);
        at = external ? QPoint(W - 1 - w, 0) : QPoint(-w, 0);
        break;
    case TopSide:
        size = QSize(W, h);
        at = external ? QPoint(0, 0) : QPoint(0, H - 1);
        break;
    case BottomSide:
        size = QSize(W, h);
        at = external ? QPoint(0, H - 1 - h) : QPoint(0, -h);
        break;
    default:
        break;
    }
    container->setFixedSize(size);
    // The position was worked out in bar coordinates, but a window is placed in screen
    // coordinates.
    container->move(mapToGlobal(at));
    container->show();
}

// The panel stays inside the hidden container until the next hover or until setExpanded() takes it
// back.
void RollupBar::hidePopup()
{
    container->hide();
}

} // namespace Vemra::GUI
