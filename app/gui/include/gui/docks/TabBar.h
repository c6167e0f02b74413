#pragma once
// A tab bar and tab widget with draggable tabs, animated tab icons and a blinking colour on
// the active tab (published as the dynamic property "ActiveTabColor", which the skins read).
// The skins recognise both by their class names. GUI thread only.

#include <QColor>
#include <QIcon>
#include <QMovie>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVariantAnimation>

#include <vector>

namespace Vemra::GUI {

// An animation whose frames become the icons of the tabs that show it.
class Movie : public QMovie {
    Q_OBJECT
public:
    using QMovie::QMovie;
};

class TabBar : public QTabBar {
    Q_OBJECT
    Q_PROPERTY(bool dragableTabs READ dragableTabs WRITE setDragableTabs)
    Q_PROPERTY(bool usesContextMenuButton READ usesContextMenuButton WRITE setUsesContextMenuButton)
public:
    explicit TabBar(QWidget* parent = nullptr);

    bool dragableTabs() const { return isMovable(); }
    void setDragableTabs(bool on) { setMovable(on); }
    // A right click on the bar is reported as contextMenuClicked.
    bool usesContextMenuButton() const { return contextMenuButton; }
    void setUsesContextMenuButton(bool on) { contextMenuButton = on; }

    // The tab's icon follows the movie's frames; null stops that.
    void setTabMovie(int index, Movie* movie);
    Movie* tabMovie(int index) const;
    // Gives the tab a close button on its right side.
    void addCloseButton(int index);
    // Blinks the colour on the tab while it is the current one, fading out loops times.
    void blinkTab(int index, const QColor& colour, int loops);
    int blinkingTab() const { return blinking; }

signals:
    void contextMenuClicked(QPoint pos);
    void tabCloseClicked(int index);

protected:
    QSize tabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void onNextAnimationFrame();
    void onTabMoved(int from, int to);
    void _q_closeTab();
    void onCurrentChanged(int index);
    QSize tabSizeHint(int index, QString text, QIcon icon) const;
    void On_BlickColorChanged(QColor value);
    void On_BlickColorFinished();

private:
    std::vector<QPointer<Movie>> movies; // one per tab
    int blinking = -1;
    QPointer<QVariantAnimation> blink;
    QColor blinkColour;
    bool contextMenuButton = false;
};

class TabWidget : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(bool dragableTabs READ dragableTabs WRITE setDragableTabs)
public:
    explicit TabWidget(QWidget* parent = nullptr);

    TabBar* bar() const { return tabs; }
    bool dragableTabs() const { return tabs->dragableTabs(); }
    void setDragableTabs(bool on) { tabs->setDragableTabs(on); }

signals:
    void contextMenuClicked(QPoint pos);
    void tabCloseClicked(int index);

private:
    TabBar* tabs;
};

// A fading colour from the colour to its transparent self, looping.
QVariantAnimation* makeBlinkAnimation(const QColor& colour, int loops, QObject* parent);

} // namespace Vemra::GUI
