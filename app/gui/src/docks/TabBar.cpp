/*
 * Extends the Qt tab bar with animated icons, a blinking tab, close buttons and its own tab
 * sizing. The movies list runs parallel to the tabs, so the hooks for inserted, removed and moved
 * tabs must keep it in step; a new frame finds its tabs by looking up the sending movie there. One
 * tab at a time can blink, driven by an animation whose colour goes into a property of the bar.
 * Clicks leave as signals, some of which TabWidget passes on.
 */
#include "gui/docks/TabBar.h"

#include "style/StyleCatalogue.h"
#include "style/UiScale.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QToolButton>

namespace Vemra::GUI {

namespace {

bool isVertical(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedWest || shape == QTabBar::RoundedEast || shape == QTabBar::TriangularWest ||
           shape == QTabBar::TriangularEast;
}

bool isTriangular(QTabBar::Shape shape)
{
    return shape == QTabBar::TriangularNorth || shape == QTabBar::TriangularSouth ||
           shape == QTabBar::TriangularWest || shape == QTabBar::TriangularEast;
}

} // namespace

QVariantAnimation* makeBlinkAnimation(const QColor& colour, int loops, QObject* parent)
{
    auto* animation = new QVariantAnimation(parent);
    QColor faded = colour;
    faded.setAlpha(0);
    // Each loop fades from the full colour to transparent in 600 ms and then jumps back, so three
    // loops last 1800 ms. Qt takes a loop count of -1 as endless.
    animation->setStartValue(colour);
    animation->setEndValue(faded);
    animation->setDuration(600);
    animation->setLoopCount(loops);
    return animation;
}

TabBar::TabBar(QWidget* parent) : QTabBar(parent)
{
    connect(this, &QTabBar::tabMoved, this, &TabBar::onTabMoved);
    connect(this, &QTabBar::currentChanged, this, &TabBar::onCurrentChanged);
}

void TabBar::tabInserted(int index)
{
    // The new tab gets an empty slot so that later movies keep their tabs. A blinking tab at or
    // after the index has moved up by one; with none blinking, -1 stays below any index.
    movies.insert(movies.begin() + index, nullptr);
    if (blinking >= index)
        ++blinking;
    QTabBar::tabInserted(index);
}

void TabBar::tabRemoved(int index)
{
    movies.erase(movies.begin() + index);
    if (blinking == index)
        On_BlickColorFinished();
    else if (blinking > index)
        --blinking;
    QTabBar::tabRemoved(index);
}

void TabBar::setTabMovie(int index, Movie* movie)
{
    if (index < 0 || index >= count())
        return;
    movies[index] = movie;
    // One movie may serve several tabs, and the unique connection keeps its frames from being
    // handled once per tab.
    if (movie)
        connect(movie, &QMovie::frameChanged, this, &TabBar::onNextAnimationFrame, Qt::UniqueConnection);
}

Movie* TabBar::tabMovie(int index) const
{
    return index >= 0 && index < count() ? movies[index].data() : nullptr;
}

void TabBar::addCloseButton(int index)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("TabCloseButton"));
    button->setAutoRaise(true);
    button->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    // The button carries no index, since tabs can move after it is made. The slot finds the tab by
    // searching for the button on the right side, so it has to be set on that side.
    connect(button, &QToolButton::clicked, this, &TabBar::_q_closeTab);
    setTabButton(index, QTabBar::RightSide, button);
}

void TabBar::blinkTab(int index, const QColor& colour, int loops)
{
    // Ends a running blink before the index is checked, so a call with an index out of range just
    // stops it.
    On_BlickColorFinished();
    if (index < 0 || index >= count())
        return;
    blinking = index;
    blink = makeBlinkAnimation(colour, loops, this);
    connect(blink, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { On_BlickColorChanged(value.value<QColor>()); });
    connect(blink, &QVariantAnimation::finished, this, &TabBar::On_BlickColorFinished);
    blink->start();
}

void TabBar::onNextAnimationFrame()
{
    auto* movie = qobject_cast<Movie*>(sender());
    if (!movie)
        return;
    const QIcon icon(movie->currentPixmap());
    // A frame without a picture leaves the last icon in place.
    if (icon.isNull())
        return;
    for (int i = 0; i < count(); ++i)
        if (movies[i] == movie)
            setTabIcon(i, icon);
}

void TabBar::onTabMoved(int from, int to)
{
    const QPointer<Movie> moved = movies[from];
    movies.erase(movies.begin() + from);
    movies.insert(movies.begin() + to, moved);
    if (blinking == from)
        blinking = to;
    else if (blinking == to)
        blinking = from;
}

void TabBar::_q_closeTab()
{
    const QObject* button = sender();
    for (int i = 0; i < count(); ++i) {
        if (tabButton(i, QTabBar::RightSide) == button) {
            emit tabCloseRequested(i);
            return;
        }
    }
}

void TabBar::onCurrentChanged(int)
{
    // The current tab may be drawn in bold, which changes its width.
    updateGeometry();
    update();
}

QSize TabBar::tabSizeHint(int index) const
{
    return tabSizeHint(index, tabText(index), tabIcon(index));
}

QSize TabBar::tabSizeHint(int index, QString text, QIcon icon) const
{
    QStyleOptionTab option;
    // The option describes the tab as it stands, while text and icon come from the caller, so a
    // size can be asked for content the tab does not show.
    initStyleOption(&option, index);
    const int hFrame = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int vFrame = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    QFont font = this->font();
    if (Style::isModernStyle() || (index == currentIndex() && isTriangular(shape())))
        font.setWeight(QFont::Bold);
    const QFontMetrics metrics(font);
    const bool vertical = isVertical(shape());
    const int p = int(Style::styleScale() * 4);
    const auto along = [vertical](QSize size) { return vertical ? size.height() : size.width(); };

    const QWidget* left = tabButton(index, QTabBar::LeftSide);
    const QWidget* right = tabButton(index, QTabBar::RightSide);
    // A missing button gives an invalid size of -1 by -1, which loses each comparison below.
    const QSize leftSize = left ? left->sizeHint() : QSize();
    const QSize rightSize = right ? right->sizeHint() : QSize();
    int leading = left ? along(leftSize) + 2 * p : p;
    const int trailing = right ? along(rightSize) + 2 * p : p;
    int across = vFrame + metrics.height();
    if (!icon.isNull()) {
        leading += p + along(option.iconSize);
        across = std::max(across, vertical ? option.iconSize.width() : option.iconSize.height());
    }
    // With p = 4, a 16 pixel icon, a 16 pixel right button and hFrame 24, leading is 4 + 4 + 16 =
    // 24 and trailing is 16 + 8 = 24. Both exceed 12, so a 60 pixel text gives 108. For vertical
    // tabs this length becomes the height.
    const int length = std::max(hFrame / 2, leading) + std::max(hFrame / 2, trailing) +
                       metrics.size(Qt::TextShowMnemonic, text).width();
    const QSize size = vertical ? QSize(std::max({across, leftSize.width(), rightSize.width()}), length)
                                : QSize(length, std::max({across, leftSize.height(), rightSize.height()}));
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, size, this);
}

void TabBar::On_BlickColorChanged(QColor value)
{
    if (!isVisible())
        return;
    blinkColour = value;
    // The property belongs to the bar as a whole, so it is set only while the blinking tab is
    // current and cleared when another tab is.
    if (blinking >= 0 && blinking == currentIndex()) {
        setProperty("ActiveTabColor", value);
        update(tabRect(blinking));
    } else {
        setProperty("ActiveTabColor", QVariant());
    }
}

void TabBar::On_BlickColorFinished()
{
    if (!blink)
        return;
    if (blinking >= 0)
        setProperty("ActiveTabColor", QVariant());
    blinking = -1;
    QVariantAnimation* ended = blink;
    blink = nullptr;
    // Disconnecting keeps the old animation from reaching a blink started right after this, as
    // blinkTab does. Deletion is deferred because this slot can be running inside the animation's
    // own finished signal.
    ended->disconnect(this);
    ended->deleteLater();
    if (sender() != ended)
        update();
}

void TabBar::contextMenuEvent(QContextMenuEvent* event)
{
    if (!contextMenuButton) {
        QTabBar::contextMenuEvent(event);
        return;
    }
    emit contextMenuClicked(event->globalPos());
    event->accept();
}

void TabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A middle click on a tab asks for it to be closed, as in browsers.
    const int index = event->button() == Qt::MiddleButton ? tabAt(event->pos()) : -1;
    if (index >= 0) {
        emit tabCloseClicked(index);
        event->accept();
        return;
    }
    QTabBar::mouseReleaseEvent(event);
}

TabWidget::TabWidget(QWidget* parent) : QTabWidget(parent), tabs(new TabBar(this))
{
    // Qt requires a custom tab bar to be set before the first page is added, so this belongs in
    // the constructor.
    setTabBar(tabs);
    connect(tabs, &TabBar::contextMenuClicked, this, &TabWidget::contextMenuClicked);
    connect(tabs, &TabBar::tabCloseClicked, this, &TabWidget::tabCloseClicked);
}

} // namespace Vemra::GUI
