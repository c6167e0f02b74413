/*
 * Draws progress bars from skin pixmaps and animates the busy ones, whose minimum and maximum are
 * both 0. polish() makes the style an event filter of the bar, and the bar's show and hide events
 * keep bars_ up to date; one timer serves the whole list while it has entries. A tick turns clock_
 * into step_ and asks the busy bars to repaint. The repaint comes back through drawControl(),
 * which paints groove, contents and label in turn, and drawContents() places the streak by step_.
 */
#include "gui/progress/VMProgressBarStyle.h"

#include "style/StyleServices.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionProgressBar>
#include <QTimerEvent>

#include <algorithm>
#include <cstdint>

namespace {

// Our own busy texture: the skins carry none. A soft highlight-coloured streak.
QPixmap makeBusyTexture()
{
    QPixmap texture(48, 6);
    texture.fill(Qt::transparent);
    QPainter painter(&texture);
    const QColor colour = QApplication::palette().color(QPalette::Highlight);
    QLinearGradient gradient(0, 0, texture.width(), 0);
    QColor clear = colour;
    clear.setAlpha(0);
    gradient.setColorAt(0.0, clear);
    gradient.setColorAt(0.5, colour);
    gradient.setColorAt(1.0, clear);
    painter.fillRect(texture.rect(), gradient);
    return texture;
}

QPixmap skinPixmap(const char* name)
{
    return QPixmap(Vemra::Style::styleResourcePath(QString::fromLatin1(name)));
}

// The painter's transform that turns the bar's rectangle into a frame (0, 0, length,
// thickness) along which the bar grows left to right.
struct BarFrame {
    int length;
    int thickness;
};

// Leaves the painter transformed, so callers need save() and restore() around it. The origin goes
// to the corner where growth begins: for a vertical, reversed rectangle at (10, 20) sized 16 x 100
// it is (10, 120), and after the turn by -90 degrees the local point (100, 16) lands on (26, 20),
// so the bar climbs.
BarFrame enterFrame(QPainter* painter, const QRect& r, bool vertical, bool reverse)
{
    if (vertical) {
        if (reverse) {
            painter->translate(r.x(), r.y() + r.height());
            painter->rotate(-90);
        } else {
            painter->translate(r.x() + r.width(), r.y());
            painter->rotate(90);
        }
        return {r.height(), r.width()};
    }
    if (reverse) {
        painter->translate(r.x() + r.width(), r.y() + r.height());
        painter->rotate(180);
    } else {
        painter->translate(r.x(), r.y());
    }
    return {r.width(), r.height()};
}

bool isVertical(const QStyleOptionProgressBar& bar)
{
    return !(bar.state & QStyle::State_Horizontal);
}

} // namespace

VMProgressBarStyle::VMProgressBarStyle()
    : VMProgressBarStyle(skinPixmap("skin/progress_bar_right.png"), skinPixmap("skin/progress_bar_left.png"),
                         skinPixmap("skin/progress_bar_no_bar.png"), skinPixmap("skin/progress_bar_bar.png"),
                         makeBusyTexture())
{
}

VMProgressBarStyle::VMProgressBarStyle(QPixmap rightCap, QPixmap leftCap, QPixmap groove, QPixmap fill, QPixmap busy)
    : rightCap_(std::move(rightCap)), leftCap_(std::move(leftCap)), groove_(std::move(groove)),
      fill_(std::move(fill)), busy_(std::move(busy))
{
    clock_.start();
    leftCapWidth_ = leftCap_.width();
    rightCapWidth_ = rightCap_.width();
    grooveHeight_ = groove_.height();
}

VMProgressBarStyle::~VMProgressBarStyle()
{
    qDebug("~VMProgressBarStyle() exec");
}

void VMProgressBarStyle::polish(QWidget* widget)
{
    QCommonStyle::polish(widget);
    if (qobject_cast<QProgressBar*>(widget))
        widget->installEventFilter(this);
}

void VMProgressBarStyle::unpolish(QWidget* widget)
{
    QCommonStyle::unpolish(widget);
    if (qobject_cast<QProgressBar*>(widget)) {
        widget->removeEventFilter(this);
        removeBar(widget);
    }
}

void VMProgressBarStyle::removeBar(QObject* bar)
{
    // A bar may be listed twice, after a Show and a StyleChange, so all its entries go at once.
    // The timer stops with the last bar, and 0 marks that none runs.
    bars_.erase(std::remove_if(bars_.begin(), bars_.end(), [bar](QProgressBar* p) { return p == bar; }),
                bars_.end());
    if (bars_.isEmpty() && timerId_ != 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
}

bool VMProgressBarStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::Show:
        // A bar that is already visible when it gets this style sends no Show, so StyleChange
        // enlists it.
        case QEvent::StyleChange:
            if (auto* bar = qobject_cast<QProgressBar*>(watched)) {
                bars_.append(bar);
                // The timer starts on the step from empty to one entry; a second start would lose
                // the first one's id.
                if (bars_.size() == 1)
                    timerId_ = startTimer(1000 / framesPerSecond_, Qt::CoarseTimer);
            }
            break;
        case QEvent::Hide:
        case QEvent::Destroy:
            // A bar being destroyed is no longer a QProgressBar: compare by address.
            removeBar(watched);
            break;
        default:
            break;
        }
    }
    return QCommonStyle::eventFilter(watched, event);
}

void VMProgressBarStyle::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId_ || timerId_ == 0) {
        QCommonStyle::timerEvent(event);
        return;
    }
    // The step comes from elapsed time, not from counting ticks, so late ticks do not slow the
    // streak. At 25 frames a second, for example, the interval is 40 ms and 1000 ms give step 25.
    // framesPerSecond_ must lie between 1 and 1000, or this divides by zero.
    step_ = int(clock_.elapsed() / (1000 / framesPerSecond_));
    for (QProgressBar* bar : bars_) {
        // Other bars stay listed because their range can become 0 to 0 while they are shown.
        if (bar->minimum() == 0 && bar->maximum() == 0)
            bar->update();
    }
}

void VMProgressBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
    const bool ours = element == CE_ProgressBar || element == CE_ProgressBarGroove
                      || element == CE_ProgressBarContents || element == CE_ProgressBarLabel;
    QStyle* application = QApplication::style();
    if (!ours || !bar || bar->version < 2 || element == CE_ProgressBarLabel) {
        // If the application's style is this very object, forwarding to it would recurse without
        // end, hence the base class.
        if (application && application != this)
            application->drawControl(element, option, painter, widget);
        else
            QCommonStyle::drawControl(element, option, painter, widget);
        return;
    }
    switch (element) {
    case CE_ProgressBar: {
        QStyleOptionProgressBar part = *bar;
        part.rect = subElementRect(SE_ProgressBarGroove, bar, widget);
        drawControl(CE_ProgressBarGroove, &part, painter, widget);
        part.rect = subElementRect(SE_ProgressBarContents, bar, widget);
        drawControl(CE_ProgressBarContents, &part, painter, widget);
        if (bar->textVisible) {
            part.rect = subElementRect(SE_ProgressBarLabel, bar, widget);
            drawControl(CE_ProgressBarLabel, &part, painter, widget);
        }
        break;
    }
    case CE_ProgressBarGroove:
        painter->save();
        drawGroove(*bar, painter);
        painter->restore();
        break;
    case CE_ProgressBarContents:
        painter->save();
        drawContents(*bar, painter);
        painter->restore();
        break;
    default:
        break;
    }
}

void VMProgressBarStyle::drawGroove(const QStyleOptionProgressBar& bar, QPainter* painter) const
{
    const BarFrame frame = enterFrame(painter, bar.rect, isVertical(bar), false);
    const int top = (frame.thickness - grooveHeight_) / 2;
    if (!leftCap_.isNull())
        painter->drawPixmap(leftMargin_, top, leftCap_);
    if (!rightCap_.isNull())
        painter->drawPixmap(frame.length - rightMargin_ - rightCapWidth_, top, rightCap_);
    const int middle = frame.length - leftMargin_ - rightMargin_ - leftCapWidth_ - rightCapWidth_;
    if (middle > 0 && !groove_.isNull())
        painter->drawPixmap(QRect(leftMargin_ + leftCapWidth_, top, middle, grooveHeight_), groove_);
}

void VMProgressBarStyle::drawContents(const QStyleOptionProgressBar& bar, QPainter* painter) const
{
    const bool busy = bar.minimum == 0 && bar.maximum == 0;
    if (!busy && bar.progress == -1)
        return;
    const bool vertical = isVertical(bar);
    // Vertical and right-to-left bars start from the far end, and invertedAppearance flips that: a
    // vertical bar climbs, an inverted vertical one descends, and an inverted right-to-left one
    // grows rightwards.
    const bool reverse = (vertical || bar.direction == Qt::RightToLeft) != bar.invertedAppearance;
    const BarFrame frame = enterFrame(painter, bar.rect, vertical, reverse);
    const int start = leftMargin_ + leftCapWidth_;
    // Not below 0, or std::clamp would get crossed bounds and the modulus below could reach 0.
    const int available = std::max(0, frame.length - leftMargin_ - rightMargin_ - leftCapWidth_ - rightCapWidth_);
    const int top = (frame.thickness - grooveHeight_) / 2;
    const QRect clip(start, top, available, grooveHeight_);

    QRect area;
    const QPixmap* texture = nullptr;
    if (!busy) {
        // 64 bits, since the span of two ints and the product can overflow an int. With range 0 to
        // 200, progress 50 and 120 pixels available, 50 * 120 / 200 fills 30. Progress outside the
        // range is clamped to empty or full, and a zero span stays empty.
        const int64_t span = int64_t{bar.maximum} - bar.minimum;
        const int64_t done = int64_t{bar.progress} - bar.minimum;
        const int64_t filled = span > 0 ? std::clamp<int64_t>(done * available / span, 0, available) : 0;
        if (filled <= 0 || fill_.isNull())
            return;
        area = QRect(start, top, int(filled), grooveHeight_);
        texture = &fill_;
    } else {
        const int pw = busy_.width();
        const int ph = busy_.height();
        if (pw <= 0)
            return;
        // The streak moves one pixel a step, starting just outside the left end. With 100 pixels
        // available and a 48-pixel streak the cycle is 148 steps: step 0 gives offset -48, step 48
        // gives 0 and step 147 gives 99, the last pixel before it starts over.
        area = QRect(start + step_ % (available + pw) - pw, top + (grooveHeight_ - ph) / 2, pw, ph);
        texture = &busy_;
    }
    painter->setBrushOrigin(area.topLeft());
    painter->setPen(Qt::NoPen);
    painter->setClipRect(area.intersected(clip));
    painter->drawTiledPixmap(area, *texture);
}
