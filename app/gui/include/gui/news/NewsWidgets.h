#pragma once
// The news button, which blinks while unread news exist, and the list of the news items,
// newest first, which marks every item read while it is shown. GUI thread only.

#include "gui/IntAnimation.h"
#include "gui/news/NewsContainer.h"

#include <QFrame>
#include <QToolButton>

#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace Vemra::GUI {

class NewsButton : public QToolButton {
    Q_OBJECT
public:
    // A size with a side of 0 or less leaves the icon at the skin's size.
    NewsButton(QWidget* parent, const QSize& iconSize);

    bool isBlinking() const { return blinking; }
    // The bright half of the blink: on from about 255 ms to 1745 ms of every two seconds.
    bool isHighlighted() const { return blinking && phase >= 51; }
    IntAnimation& blinkAnimation() { return animation; }

public slots:
    void setState(Vemra::GUI::NewsContainer::eState state);
    void retranslateUi();
    void onAnimation(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool blinking = false;
    int phase = 0;
    IntAnimation animation;
};

class NewsWidgetsContainer : public QWidget {
    Q_OBJECT
public:
    NewsWidgetsContainer(std::shared_ptr<NewsContainer> container, QWidget* parent = nullptr);
    ~NewsWidgetsContainer() override;

public slots:
    void updateView();

protected:
    bool event(QEvent* event) override;

private:
    std::shared_ptr<NewsContainer> container;
    QScrollArea* scrollArea;
    QVBoxLayout* outerLayout;
    QWidget* innerWidget;
    QVBoxLayout* innerLayout;
};

class NewsItem : public QFrame {
    Q_OBJECT
public:
    explicit NewsItem(std::shared_ptr<Notification> item, QWidget* parent = nullptr);

    QLabel* dateLabel() const { return date; }
    QLabel* titleLabel() const { return title; }
    QLabel* textLabel() const { return text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<Notification> item;
    QVBoxLayout* layout;
    QLabel* date;
    QLabel* title;
    QLabel* spare;
    QLabel* text;
};

// The date part of the item's time in the local time zone, in the short date format of the
// interface language (English for languages without their own).
QString news_date_text(const QDateTime& date);

} // namespace Vemra::GUI
