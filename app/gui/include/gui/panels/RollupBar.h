#pragma once
// A bar at one side of a window that holds one panel. Expanded, the panel sits in the bar;
// collapsed, the bar shrinks to its roll-up button, and hovering it shows the panel in a
// pop-up beside it, which hides again once the pointer has left both. GUI thread only.

#include <QAbstractButton>
#include <QBrush>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QBoxLayout;
class QToolButton;

namespace Vemra::GUI {

class RollupBar : public QWidget {
    Q_OBJECT
public:
    enum Side { NoSide = 0, LeftSide = 1, RightSide = 2, TopSide = 4, BottomSide = 8 };

    RollupBar(QWidget* parent = nullptr, int side = NoSide, QWidget* panel = nullptr);
    ~RollupBar() override;

    void setArea(int side);
    // The old panel is deleted later; the new one becomes the bar's child.
    void setWidget(QWidget* panel);
    void setExpanded(bool expanded);
    void setBrushes(const QBrush& expanded, const QBrush& collapsed);
    void setCollapsible(bool collapsible);
    // Buttons of the caller's own that switch the bar: the first is shown while expanded, the
    // second while collapsed; one button may serve both.
    void setExternalButtons(QAbstractButton* first, QAbstractButton* second);

    bool isExpanded() const { return expanded; }
    int area() const { return side; }
    QWidget* widget() const { return panel; }
    QToolButton* rollupButton() const { return button; }
    QWidget* popupContainer() const { return container; }

signals:
    void expandChanged(bool expanded);

public slots:
    void showPopup();
    void hidePopup();

protected slots:
    void my_rollupBtn_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QIcon buttonIcon(bool forExpanded) const;
    void updateButtonLook();
    void applyBackground();
    void startHideWhenOutside();
    bool sharedExternalButton() const { return external && first == second; }

    int side = NoSide;
    QPointer<QWidget> panel;
    QWidget* container;
    QToolButton* button;
    bool expanded = true;
    bool collapsible = true;
    QBrush expandedBrush;
    QBrush collapsedBrush;
    bool external = false;
    QPointer<QAbstractButton> first;
    QPointer<QAbstractButton> second;
    QTimer showTimer;
    QTimer hideTimer;
};

} // namespace Vemra::GUI
