#pragma once
// A progress bar drawn from skin artwork: two caps, a stretched empty groove, a tiled fill
// and, in busy state (minimum = maximum = 0), a texture sliding through the groove at 25
// frames per second.
//
// Geometry, in the bar's own frame (a vertical bar is drawn rotated; an inverted or
// right-to-left bar mirrored): the caps sit 2 pixels inside each end, the groove is
// vertically centred, the fill covers (progress - minimum) x available / (maximum -
// minimum) pixels of the available length between the caps (integer division), progress
// -1 draws nothing. Missing artwork draws nothing for its part. Controls other than the
// progress bar, and option records older than version 2, go to the application style.
//
// The animation: polish() makes the style an event filter of each progress bar; shown bars
// join the animated list, hidden or destroyed ones leave it; one 40 ms timer runs while the
// list is not empty and repaints the bars in busy state.
//
// GUI thread only.

#include <QCommonStyle>
#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QStyleOption>

class QProgressBar;

class VMProgressBarStyle : public QCommonStyle {
public:
    // The current skin's artwork, and a busy texture of our own.
    VMProgressBarStyle();
    // Given artwork (any may be null).
    VMProgressBarStyle(QPixmap rightCap, QPixmap leftCap, QPixmap groove, QPixmap fill, QPixmap busy);
    ~VMProgressBarStyle() override;

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QCommonStyle::polish;
    using QCommonStyle::unpolish;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // The bars in the animated list (a bar shown twice is listed twice) and the step.
    int animatedCount() const { return int(bars_.size()); }
    bool animating() const { return timerId_ != 0; }
    int animationStep() const { return step_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void drawGroove(const QStyleOptionProgressBar& bar, QPainter* painter) const;
    void drawContents(const QStyleOptionProgressBar& bar, QPainter* painter) const;
    void removeBar(QObject* bar);

    QPixmap rightCap_;
    QPixmap leftCap_;
    QPixmap groove_;
    QPixmap fill_;
    QPixmap busy_;
    QList<QProgressBar*> bars_;
    int framesPerSecond_ = 25;
    int timerId_ = 0;
    QElapsedTimer clock_;
    int step_ = 0;
    int leftMargin_ = 2;
    int rightMargin_ = 2;
    int leftCapWidth_ = 0;
    int rightCapWidth_ = 0;
    int grooveHeight_ = 0;
};
