#pragma once
// The split panel: three tool buttons in a host widget's layout with which the user chooses
// how the image view shows source and result (tabbed or one of four divided layouts), swaps
// the two, and picks the viewports' background (white, gray, black or a custom colour chosen
// with the colour dialog). It drives the view through SplitViewControl, follows the view's
// own mode changes, keeps its background choice through a change of skin, and stores its
// choices in the application settings ("splitModeNum", "splitSwapped", "splitColored",
// "splitCustomColor"). GUI thread only.

#include <QColor>
#include <QObject>
#include <QString>

#include <array>

class QButtonGroup;
class QLayout;
class QMenu;
class QToolButton;
class QWidget;

namespace Vemra::GUI {

// What the split panel needs of the image view.
class SplitViewControl {
public:
    virtual ~SplitViewControl() = default;

    // The view as a widget: the colour dialog's parent and the sender of
    // SplitModeChanged(int) and SplitDirectionChanged(int).
    virtual QWidget* splitViewWidget() = 0;
    // 0 single, 1 tabbed, 2 divided, 3 side by side; direction 0 or 1.
    virtual int splitMode() const = 0;
    virtual int splitDirection() const = 0;
    virtual void setSplitMode(int mode, int direction) = 0;
    virtual bool splitSwapped() const = 0;
    virtual void setSplitSwapped(bool swapped) = 0;
    virtual void setViewportBackground(const QColor& color) = 0;
    // The background of the "After" viewport.
    virtual QColor viewportBackground() const = 0;
};

class SplitPanel : public QObject {
    Q_OBJECT
public:
    enum ModeButton { Tabs, Vertical1, Vertical2, Horizontal1, Horizontal2 };
    enum BackgroundButton { White, Gray, Black, Custom };
    static constexpr QRgb DefaultCustomColor = 0xff1c0c58;

    explicit SplitPanel(QObject* parent = nullptr);

    // Adds the three buttons to the host's layout (the host must have one).
    void init(QWidget* host, SplitViewControl* view, const QString& settingsGroup);
    void saveSettings() const;
    void loadSettings();

    QToolButton* modeMenuButton() const { return modeMenuBtn; }
    QToolButton* swapButton() const { return swapBtn; }
    QToolButton* backgroundMenuButton() const { return backgroundMenuBtn; }
    QToolButton* modeButton(int which) const { return modeButtons.at(size_t(which)); }
    QToolButton* backgroundButton(int which) const { return backgroundButtons.at(size_t(which)); }
    QMenu* modeMenu() const { return modeMenuWidget; }
    QMenu* backgroundMenu() const { return backgroundMenuWidget; }
    const QColor& customColor() const { return custom; }
    const QColor& grayColor() const { return gray; }

public slots:
    // A menu at the global point: run the colour dialog, take the custom colour, or reset it.
    void customColorMenuExec(const QPoint& globalPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void setSplitMode();
    void splitModeChanged(int mode);
    void splitDirectionChanged(int direction);
    void menuExec();
    void Retranslate();
    // A new skin: the gray is the new skin's, and the viewports show the chosen background
    // again (the image view puts its skin's own background there first).
    void followSkin();

private:
    void createMenus(QWidget* host);
    QMenu* createMenu(QWidget* host, QButtonGroup** group, QToolButton** buttons, const char* const* icons, int count);
    QToolButton* addPanelButton(QLayout* layout, QButtonGroup* group, const char* icon);
    QToolButton* addMenuButton(QLayout* layout, const QIcon& icon);
    int modeButtonFor(int mode, int direction) const;
    void followView(int mode, int direction);
    void showChoice(QToolButton* button);
    void setCustomColor(const QColor& color);
    void updateCustomSwatch();
    void applyBackground(int which);
    void runCustomColorDialog();
    void recheckViewBackground();

    SplitViewControl* view = nullptr;
    QString group;
    QToolButton* modeMenuBtn = nullptr;
    QToolButton* swapBtn = nullptr;
    QToolButton* backgroundMenuBtn = nullptr;
    QMenu* modeMenuWidget = nullptr;
    QMenu* backgroundMenuWidget = nullptr;
    std::array<QToolButton*, 5> modeButtons{};
    std::array<QToolButton*, 4> backgroundButtons{};
    QColor gray;
    QColor custom;
};

} // namespace Vemra::GUI
