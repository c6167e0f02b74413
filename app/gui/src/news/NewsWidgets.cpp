/*
 * Presents the news in two ways: a button that blinks while something is unread, and a scrolling
 * list with one frame per item. The list rebuilds itself whenever the shared news container
 * reports a change, when it is shown and when the style changes. Rebuilding while visible also
 * marks the items as read, which the container announces in turn. The button does not look at the
 * container; its owner passes the state in. Drawing of the button and of the item background is
 * left to the current style.
 */
#include "gui/news/NewsWidgets.h"

#include "gui/ApplicationServices.h"
#include "gui/news/NewsRichText.h"
#include "style/ComplexControlOptions.h"
#include "style/StyleCatalogue.h"
#include "style/StyleIcons.h"
#include "style/UiScale.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QVBoxLayout>

#include <map>

namespace Vemra::GUI {

namespace {

// The skins draw a news item's background as this primitive element.
constexpr auto kNewsItemBackground = QStyle::PrimitiveElement(QStyle::PE_CustomBase + 2);

QString interfaceLanguage()
{
    const ApplicationServices* services = applicationServices();
    return services ? services->currentLanguage() : QStringLiteral("en");
}

// The size is in pixels, which Qt does not convert by screen resolution, so callers apply the
// interface scale beforehand.
QFont arial(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// A label draws ordinary text with the WindowText role and anchors with Link. Copying the brush
// gives the date, and a title without an address, the same colour as a link.
void paintInLinkColour(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setBrush(QPalette::WindowText, QBrush(palette.color(QPalette::Link)));
    label->setPalette(palette);
}

} // namespace

QString news_date_text(const QDateTime& date)
{
    // These are the interface's own codes: "jp" and "cn" differ from the ISO codes "ja" and "zh".
    // A language not listed here gets the English format.
    static const std::map<QString, QLocale::Language> languages{
        {"ru", QLocale::Russian}, {"de", QLocale::German},   {"fr", QLocale::French},
        {"it", QLocale::Italian}, {"es", QLocale::Spanish},  {"en", QLocale::English},
        {"jp", QLocale::Japanese}, {"cn", QLocale::Chinese}, {"pt", QLocale::Portuguese}};
    const auto found = languages.find(interfaceLanguage());
    const QLocale locale(found != languages.end() ? found->second : QLocale::English);
    // Converted to local time before the day is taken: 23:30 UTC shows as the next day for a user
    // two hours ahead.
    return date.toLocalTime().date().toString(locale.dateFormat(QLocale::ShortFormat));
}

NewsButton::NewsButton(QWidget* parent, const QSize& iconSize) : QToolButton(parent)
{
    // A size with a zero or negative side counts as not given, and the button keeps its default
    // icon size.
    const bool ownSize = iconSize.width() > 0 && iconSize.height() > 0;
    Style::setStyledIcon(this, "topbar/notifications", "None", ownSize ? iconSize : QSize(-1, -1));
    if (ownSize)
        setIconSize(iconSize);
    animation.setEasingCurve(QEasingCurve::Linear);
    // One cycle lasts two seconds: the value climbs from 0 to 100 in 500 ms, holds for 1000 ms and
    // falls back in 500 ms. At 250 ms it is 50. The loop count of -1 repeats this until stop() is
    // called.
    animation.setDuration(2000);
    animation.setKeyValueAt(0.0, 0);
    animation.setKeyValueAt(0.25, 100);
    animation.setKeyValueAt(0.75, 100);
    animation.setKeyValueAt(1.0, 0);
    animation.setLoopCount(-1);
    connect(&animation, &IntAnimation::valueChanged, this, &NewsButton::onAnimation);
    retranslateUi();
}

void NewsButton::retranslateUi()
{
    setToolTip(QCoreApplication::translate("NewsButton", "Notifications"));
    setStatusTip(QCoreApplication::translate("NewsButton", "Notifications_HINT"));
}

void NewsButton::setState(Vemra::GUI::NewsContainer::eState state)
{
    const bool on = state == NewsContainer::UnreadItems;
    // A repeated state must not restart the animation, or the blinking would jump back to its
    // beginning.
    if (on == blinking)
        return;
    if (on) {
        blinking = true;
        phase = 0;
        animation.start();
    } else {
        blinking = false;
        animation.stop();
    }
    update();
}

void NewsButton::onAnimation(int value)
{
    if (!isEnabled()) {
        blinking = false;
    } else {
        phase = value;
        blinking = true;
    }
    update();
}

// Replaces the drawing of QToolButton altogether; what the style needs travels in the option and
// the widget pointer.
void NewsButton::paintEvent(QPaintEvent*)
{
    Style::NewsButtonOption option;
    option.initFrom(this);
    option.icon = icon();
    option.on = isHighlighted();
    option.down = isDown();
    QPainter painter(this);
    style()->drawComplexControl(Style::CC_NewsButton, &option, &painter, this);
}

NewsWidgetsContainer::NewsWidgetsContainer(std::shared_ptr<NewsContainer> news, QWidget* parent)
    : QWidget(parent),
      container(std::move(news)),
      scrollArea(new QScrollArea),
      outerLayout(new QVBoxLayout),
      innerWidget(new QWidget),
      innerLayout(new QVBoxLayout)
{
    // The inner widget follows the width of the scroll area, which lets the word-wrapped labels
    // break their lines instead of scrolling sideways.
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    outerLayout->setContentsMargins(0, 0, 0, 1);
    setContentsMargins(0, 0, 2, 2);
    setLayout(outerLayout);
    outerLayout->addWidget(scrollArea);
    innerWidget->setLayout(innerLayout);
    innerLayout->setContentsMargins(6, 6, 6, 6);
    innerLayout->setSpacing(12);
    // Connected by text, so updateView() must remain a declared slot under this exact name; a
    // mismatch would show up just at run time.
    if (ApplicationServices* services = applicationServices())
        connect(services->notifier(), SIGNAL(styleChanged()), this, SLOT(updateView()));
    connect(container.get(), &NewsContainer::newsChanged, this, &NewsWidgetsContainer::updateView);
}

NewsWidgetsContainer::~NewsWidgetsContainer()
{
    // Until the first items arrive the scroll area does not own the inner widget.
    if (!innerWidget->parent())
        innerWidget->deleteLater();
}

bool NewsWidgetsContainer::event(QEvent* event)
{
    // The widget already counts as visible when Show arrives, so opening the list marks its items
    // as read.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::Show)
        updateView();
    return QWidget::event(event);
}

void NewsWidgetsContainer::updateView()
{
    // The signal leads straight back into this method. The nested call finds nothing left to mark
    // and emits no more, so the recursion ends after one level.
    if (isVisible() && container->markAllRead())
        emit container->newsChanged();
    std::vector<std::shared_ptr<Notification>> shown;
    // Null items are keys remembered from the settings that have no content to show yet.
    for (const auto& [key, item] : container->items())
        if (item)
            shown.push_back(item);
    if (shown.empty())
        return;
    // takeAt() hands the layout item to the caller, hence the delete. The widget waits for the
    // event loop, as one of its own events may still be running.
    while (QLayoutItem* old = innerLayout->takeAt(0)) {
        if (QWidget* widget = old->widget())
            widget->deleteLater();
        delete old;
    }
    // Walked backwards, so the last item in the container's order ends up on top.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        innerLayout->addWidget(new NewsItem(*it));
    if (Style::isModernStyle()) {
        QPalette palette = innerWidget->palette();
        if (!Style::hasShadowStyles())
            palette.setBrush(QPalette::Window, QBrush(palette.color(QPalette::Base)));
        innerWidget->setPalette(palette);
    }
    if (scrollArea->widget() != innerWidget)
        scrollArea->setWidget(innerWidget);
    innerLayout->update();
}

NewsItem::NewsItem(std::shared_ptr<Notification> record, QWidget* parent)
    : QFrame(parent),
      item(std::move(record)),
      layout(new QVBoxLayout(this)),
      date(new QLabel),
      title(new QLabel),
      spare(new QLabel),
      text(new QLabel)
{
    setFrameShape(QFrame::NoFrame);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(2);
    for (QLabel* label : {date, title, spare, text})
        layout->addWidget(label);
    // Takes up surplus height, so the labels stay together at the top.
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));

    const Qt::TextInteractionFlags linkFlags =
        Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
    for (QLabel* label : {date, title, text}) {
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        // Links open only through our handler, which takes web addresses alone.
        label->setOpenExternalLinks(false);
    }
    for (QLabel* label : {title, text}) {
        label->setTextInteractionFlags(linkFlags);
        connect(label, &QLabel::linkActivated, this, &openNewsLink);
    }
    // The cast truncates: at a scale of 1.25 the heading gets 18 pixels (from 18.75) and the text
    // 16 (from 16.25).
    const int scaled15 = int(Style::styleScale() * 15);
    for (QLabel* label : {date, title, spare}) {
        label->setFont(arial(scaled15, true));
        label->setAlignment(Qt::AlignCenter);
    }
    text->setFont(arial(int(Style::styleScale() * 13), false));
    paintInLinkColour(date);
    paintInLinkColour(title);

    if (item->date.isNull())
        date->hide();
    else
        date->setText(news_date_text(item->date));
    // The label interprets rich text, so feed strings have to pass through the converting
    // functions first.
    title->setText(news_title_html(item->title, item->link));
    spare->hide();
    text->setText(news_description_html(item->description));
}

void NewsItem::paintEvent(QPaintEvent* event)
{
    QStyleOptionFrame option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(kNewsItemBackground, &option, &painter, this);
    // Two painters must not be active on one widget, so this one ends before the base class opens
    // its own.
    painter.end();
    QFrame::paintEvent(event);
}

} // namespace Vemra::GUI
