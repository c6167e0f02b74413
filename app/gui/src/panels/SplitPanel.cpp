/*
 * Adds three buttons to a host's layout, for the split mode, swapping the views and the viewport
 * background, and keeps them in step with a split view. The mode and background buttons open menus
 * of exclusive buttons, whose checked button is the panel's record of the choice. Clicks on the
 * menu entries and on the swap button end in setSplitMode, which finds the sender and drives the
 * view. Changes made elsewhere return through the view's signals to followView, which only updates
 * the buttons. init must run before the other calls that use the buttons, since it creates them.
 */
#include "gui/panels/SplitPanel.h"

#include "gui/colorwidgets/ColorDialog.h"
#include "gui/WidgetSettings.h"
#include "style/ExtendedColorRole.h"
#include "style/PaletteFiles.h"
#include "style/StyleIcons.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidgetAction>

namespace Vemra::GUI {

namespace {

// The order is that of modeButtons and layouts, since one index serves all three. Reordering would
// also change the meaning of the stored splitModeNum.
const char* const modeIcons[] = {"splitmodes/split_tabs", "splitmodes/split_vert1", "splitmodes/split_vert2",
                                 "splitmodes/split_hor1", "splitmodes/split_hor2"};
const char* const backgroundIcons[] = {"splitmodes/split_back_white", "splitmodes/split_back_gray",
                                       "splitmodes/split_back_black", "splitmodes/split_back_custom"};

// Mode and direction of the divided layouts, by button (the tabs button keeps the direction).
struct Layout {
    int mode;
    int direction;
};
// The reverse of modeButtonFor: index 3 gives {2, 1}, and modeButtonFor(2, 1) returns Horizontal1,
// which is 3. Both must be changed together.
const Layout layouts[] = {{1, 0}, {2, 0}, {3, 0}, {2, 1}, {3, 1}};

void paintWith(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Button, color);
    widget->setPalette(palette);
    // Without this, a plain widget does not fill its background with the Window colour.
    widget->setAutoFillBackground(true);
}

// A flat tool button without focus in the layout, centred in a box layout.
QToolButton* addBareButton(QLayout* layout)
{
    auto* button = new QToolButton(layout->parentWidget());
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    if (auto* box = qobject_cast<QBoxLayout*>(layout))
        box->addWidget(button, 0, Qt::AlignCenter);
    else
        layout->addWidget(button);
    return button;
}

template <size_t N>
int indexOf(const std::array<QToolButton*, N>& buttons, const QObject* button)
{
    for (size_t i = 0; i < N; ++i)
        if (buttons[i] == button)
            return int(i);
    // setSplitMode relies on -1 to tell which group the sender belongs to; the swap button is in
    // neither.
    return -1;
}

QColor skinGray()
{
    return Style::extendedColor(Style::TabRealBackgroundColor, QColor(0x88, 0x88, 0x88));
}

} // namespace

SplitPanel::SplitPanel(QObject* parent) : QObject(parent) {}

// The host must already have a layout, and control must not be null: both are used without a test.
void SplitPanel::init(QWidget* host, SplitViewControl* control, const QString& settingsGroup)
{
    QLayout* layout = host->layout();
    view = control;
    group = settingsGroup;
    // The menus come first, because the two menu buttons take their first icons from the buttons
    // made there.
    createMenus(host);
    modeMenuBtn = addMenuButton(layout, modeButtons[size_t(modeButtonFor(view->splitMode(), view->splitDirection()))]->icon());
    swapBtn = addPanelButton(layout, nullptr, "splitmodes/split_swap");
    backgroundMenuBtn = addMenuButton(layout, backgroundButtons[Gray]->icon());
    for (QToolButton* button : {modeMenuBtn, backgroundMenuBtn}) {
        connect(button, &QToolButton::clicked, this, &SplitPanel::menuExec);
        button->installEventFilter(this);
    }
    Retranslate();
    // The application object lives above this library: its signals are reached by name.
    const QMetaObject* application = QCoreApplication::instance()->metaObject();
    // Testing for the signal first lets the panel work with an application object that lacks it,
    // without a failed connect.
    if (application->indexOfSignal("languageChanged(QString)") >= 0)
        connect(QCoreApplication::instance(), SIGNAL(languageChanged(QString)), this, SLOT(Retranslate()));
    if (application->indexOfSignal("styleChanged()") >= 0)
        connect(QCoreApplication::instance(), SIGNAL(styleChanged()), this, SLOT(followSkin()));
}

void SplitPanel::followSkin()
{
    // Refreshed before the view is updated, because applyBackground reads it when Gray is the
    // checked choice.
    gray = skinGray();
    if (!view)
        return;
    if (backgroundButtons[Custom]->isChecked()) {
        view->setViewportBackground(custom);
        return;
    }
    for (int i = White; i <= Black; ++i) {
        if (backgroundButtons[size_t(i)]->isChecked()) {
            applyBackground(i);
            return;
        }
    }
}

void SplitPanel::createMenus(QWidget* host)
{
    gray = skinGray();
    QButtonGroup* modeGroup = nullptr;
    modeMenuWidget = createMenu(host, &modeGroup, modeButtons.data(), modeIcons, 5);
    // setChecked does not emit clicked, so the starting choices here and below do not reach
    // setSplitMode and leave the view as it is.
    modeButtons[size_t(modeButtonFor(view->splitMode(), view->splitDirection()))]->setChecked(true);
    QWidget* viewWidget = view->splitViewWidget();
    // The view is known here only as a QWidget, so its signals are bound by name at run time;
    // renaming them would not fail at compile time.
    connect(viewWidget, SIGNAL(SplitModeChanged(int)), this, SLOT(splitModeChanged(int)));
    connect(viewWidget, SIGNAL(SplitDirectionChanged(int)), this, SLOT(splitDirectionChanged(int)));

    QButtonGroup* backgroundGroup = nullptr;
    backgroundMenuWidget = createMenu(host, &backgroundGroup, backgroundButtons.data(), backgroundIcons, 4);
    backgroundButtons[Gray]->setChecked(true);
    paintWith(backgroundButtons[Custom], custom);
}

// Fills buttons with count new entries in the order of icons, so both arrays must hold at least
// that many. The menu belongs to host and the button group to the menu.
QMenu* SplitPanel::createMenu(QWidget* host, QButtonGroup** buttonGroup, QToolButton** buttons,
                              const char* const* icons, int count)
{
    auto* menu = new QMenu(host);
    Style::setButtonShape(menu, "ToolType");
    *buttonGroup = new QButtonGroup(menu);
    (*buttonGroup)->setExclusive(true);
    auto* container = new QWidget;
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < count; ++i)
        buttons[i] = addPanelButton(row, *buttonGroup, icons[i]);
    auto* action = new QWidgetAction(host);
    // The action takes ownership of the container, which is why it was created without a parent.
    action->setDefaultWidget(container);
    menu->addAction(action);
    return menu;
}

// With a null group the button stays uncheckable, as for swapping; setSplitMode then accepts every
// click on it.
QToolButton* SplitPanel::addPanelButton(QLayout* layout, QButtonGroup* buttonGroup, const char* icon)
{
    QToolButton* button = addBareButton(layout);
    if (buttonGroup) {
        button->setCheckable(true);
        buttonGroup->addButton(button);
    }
    if (icon)
        Style::setStyledIcon(button, icon, "None", QSize());
    connect(button, &QToolButton::clicked, this, &SplitPanel::setSplitMode);
    return button;
}

QToolButton* SplitPanel::addMenuButton(QLayout* layout, const QIcon& icon)
{
    QToolButton* button = addBareButton(layout);
    button->setProperty("vemraShape", QStringLiteral("None"));
    button->setIcon(icon);
    return button;
}

// Modes other than 2 and 3 count as tabs, whatever the direction. Any direction but 0 is
// horizontal, so (3, 1) gives Horizontal2.
int SplitPanel::modeButtonFor(int mode, int direction) const
{
    if (mode == 2)
        return direction == 0 ? Vertical1 : Horizontal1;
    if (mode == 3)
        return direction == 0 ? Vertical2 : Horizontal2;
    return Tabs;
}

void SplitPanel::showChoice(QToolButton* button)
{
    if (indexOf(modeButtons, button) >= 0) {
        modeMenuBtn->setIcon(button->icon());
        return;
    }
    backgroundMenuBtn->setIcon(button->icon());
    // The palette carries the colour painted on the custom swatch, so the menu button shows it as
    // well as the icon.
    backgroundMenuBtn->setPalette(button->palette());
    backgroundMenuBtn->setAutoFillBackground(true);
}

void SplitPanel::followView(int mode, int direction)
{
    QToolButton* button = modeButtons[size_t(modeButtonFor(mode, direction))];
    // A choice made by a click is already checked when the view reports it, so the echo ends here.
    // For other changes setChecked emits no clicked, so nothing is sent back to the view.
    if (button->isChecked())
        return;
    button->setChecked(true);
    showChoice(button);
}

void SplitPanel::splitModeChanged(int)
{
    followView(view->splitMode(), view->splitDirection());
}

void SplitPanel::splitDirectionChanged(int direction)
{
    // The direction is taken from the signal, while the mode is still read from the view.
    followView(view->splitMode(), direction);
}

void SplitPanel::setSplitMode()
{
    auto* button = qobject_cast<QToolButton*>(sender());
    // In an exclusive group a click on the checked button leaves it checked, so choosing the same
    // entry again passes this test and is applied anew. For Custom this means the dialog can be
    // opened repeatedly.
    if (!button || (button->isCheckable() && !button->isChecked()))
        return;
    const int mode = indexOf(modeButtons, button);
    const int background = indexOf(backgroundButtons, button);
    if (view) {
        // Tabs has no direction of its own; passing the current one keeps it for a later return to
        // a divided layout.
        if (mode == Tabs)
            view->setSplitMode(1, view->splitDirection());
        else if (mode > Tabs)
            view->setSplitMode(layouts[mode].mode, layouts[mode].direction);
        else if (button == swapBtn && view->splitMode() != 0)
            view->setSplitSwapped(!view->splitSwapped());
        else if (background == Custom) {
            // Qt closes open pop-up menus when a modal dialog opens: a cancel reopens the
            // background menu where it was.
            const bool menuOpen = backgroundMenuWidget->isVisible();
            const QPoint menuPlace = backgroundMenuWidget->pos();
            bool accepted = false;
            const GUI::ColorExchange chosen = ColorDialog::getColor(
                GUI::ColorExchange(custom), view->splitViewWidget(),
                QCoreApplication::translate("ColorDialog", "Select Color"), &accepted);
            if (!accepted) {
                // The click has already checked Custom, so a cancel has to move the check back to
                // the colour on view. Returning here also leaves the menu button's icon untouched.
                recheckViewBackground();
                if (menuOpen && !backgroundMenuWidget->isVisible())
                    backgroundMenuWidget->popup(menuPlace);
                return;
            }
            // Custom is checked by now, so this also sends the colour to the view.
            setCustomColor(chosen.toQColor({}));
        } else if (background >= White)
            applyBackground(background);
    }
    if (mode >= 0) {
        showChoice(button);
        modeMenuWidget->hide();
    } else if (background >= 0) {
        showChoice(button);
        backgroundMenuWidget->hide();
    }
}

// Accepts White to Black only: the table has three entries, and Custom would read past its end.
// The view must be set.
void SplitPanel::applyBackground(int which)
{
    const QColor colors[] = {QColor(Qt::white), gray, QColor(Qt::black)};
    view->setViewportBackground(colors[which]);
}

// Checks the first preset equal to the view's colour. If none matches, as when the view already
// shows a custom colour, the check stays on Custom.
void SplitPanel::recheckViewBackground()
{
    const QColor shown = view->viewportBackground();
    const QColor colors[] = {QColor(Qt::white), gray, QColor(Qt::black)};
    for (int i = White; i <= Black; ++i) {
        if (colors[i] == shown) {
            backgroundButtons[size_t(i)]->setChecked(true);
            return;
        }
    }
}

void SplitPanel::menuExec()
{
    auto* button = qobject_cast<QToolButton*>(sender());
    QMenu* menu = button == modeMenuBtn ? modeMenuWidget : button == backgroundMenuBtn ? backgroundMenuWidget : nullptr;
    if (!menu)
        return;
    // Opens the menu just right of the button's top edge: for a width of 24, x is 23 + 2 = 25 from
    // its left side. exec returns only when the menu closes, so the entry's click is handled
    // meanwhile.
    menu->exec(button->mapToGlobal(QPoint(button->width() - 1, 0)) + QPoint(2, 0));
}

void SplitPanel::Retranslate()
{
    modeMenuBtn->setToolTip(QCoreApplication::translate("SplitPanel", "To set a tab mode or anything split mode"));
    swapBtn->setToolTip(QCoreApplication::translate("SplitPanel", "To swap views in split mode"));
    backgroundMenuBtn->setToolTip(QCoreApplication::translate("SplitPanel", "To set a color of view background"));
}

void SplitPanel::customColorMenuExec(const QPoint& globalPoint)
{
    QMenu menu;
    QAction* run = menu.addAction(QStringLiteral("Run color dialog"));
    QAction* take = menu.addAction(QStringLiteral("Set custom color"));
    QAction* reset = menu.addAction(QStringLiteral("Reset to default"));
    QAction* chosen = menu.exec(globalPoint);
    if (chosen == run) {
        // Takes the same path as a user click, including the dialog and the handling of a cancel.
        backgroundButtons[Custom]->click();
    } else if (chosen == take) {
        // The check must come first, since setCustomColor sends the colour to the view only while
        // Custom is checked. Resetting below does not check it, so another background stays on
        // view.
        backgroundButtons[Custom]->setChecked(true);
        setCustomColor(custom);
        backgroundMenuWidget->hide();
    } else if (chosen == reset) {
        setCustomColor(QColor::fromRgba(DefaultCustomColor));
    }
}

void SplitPanel::setCustomColor(const QColor& color)
{
    custom = color;
    // Must follow the assignment, as the swatch is painted from custom.
    updateCustomSwatch();
    if (view && backgroundButtons[Custom]->isChecked())
        view->setViewportBackground(custom);
}

void SplitPanel::updateCustomSwatch()
{
    paintWith(backgroundButtons[Custom], custom);
    if (backgroundButtons[Custom]->isChecked())
        showChoice(backgroundButtons[Custom]);
}

bool SplitPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    if (!button)
        return false;
    // Comparing buttons() with the right button alone excludes presses made while another button
    // is held. The press is consumed and opens the menu as a left click would.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->buttons() == Qt::RightButton) {
        button->click();
        return true;
    }
    if (event->type() != QEvent::StyleChange)
        return false;
    // The menu buttons hold copies of an icon, and for the background also of a palette, so the
    // checked choice is copied again after a style change.
    if (button == modeMenuBtn) {
        for (QToolButton* mode : modeButtons)
            if (mode->isChecked())
                showChoice(mode);
        return true;
    }
    if (button == backgroundMenuBtn) {
        for (QToolButton* background : backgroundButtons) {
            if (background->isChecked()) {
                showChoice(background);
                return true;
            }
        }
        backgroundButtons[Gray]->setChecked(true);
        showChoice(backgroundButtons[Gray]);
    }
    return false;
}

void SplitPanel::saveSettings() const
{
    if (!view)
        return;
    SettingsGroupRW settings = widgetSettingsGroup(group);
    // Stored numbers are the button index plus one, so Vertical2, index 2, is saved as 3; -1 means
    // that nothing is checked. The background below is numbered in the same way.
    int modeNumber = -1;
    for (int i = Horizontal2; i >= Tabs; --i) {
        if (modeButtons[size_t(i)]->isChecked()) {
            modeNumber = i + 1;
            break;
        }
    }
    int colored = -1;
    for (int i = Custom; i >= White; --i) {
        if (backgroundButtons[size_t(i)]->isChecked()) {
            colored = i + 1;
            break;
        }
    }
    settings.setValue(QStringLiteral("splitModeNum"), modeNumber);
    settings.setValue(QStringLiteral("splitSwapped"), view->splitSwapped());
    settings.setValue(QStringLiteral("splitColored"), colored);
    settings.setValue(QStringLiteral("splitCustomColor"), quint32(custom.rgba()));
}

void SplitPanel::loadSettings()
{
    const SettingsGroupRW settings = widgetSettingsGroup(group);
    const int modeNumber = settings.value(QStringLiteral("splitModeNum"), 1).toInt();
    const bool swapped = settings.value(QStringLiteral("splitSwapped"), false).toBool();
    const int colored = settings.value(QStringLiteral("splitColored"), 2).toInt();
    // Assigned directly, because setCustomColor would send the colour to the view if Custom were
    // still checked from before.
    custom = QColor::fromRgba(settings.value(QStringLiteral("splitCustomColor"), DefaultCustomColor).toUInt());
    updateCustomSwatch();

    // A stored 4 reads layouts[3], that is mode 2 with direction 1. Numbers outside 2 to 5,
    // including 1 and the -1 of an empty choice, give tabs. The mode buttons are not set here:
    // they follow through the view's signals.
    if (modeNumber >= 2 && modeNumber <= 5)
        view->setSplitMode(layouts[modeNumber - 1].mode, layouts[modeNumber - 1].direction);
    else
        view->setSplitMode(1, view->splitDirection());
    if (swapped != view->splitSwapped())
        view->setSplitSwapped(swapped);

    // 2, 3 and 4 become Gray, Black and Custom; 1 and numbers out of range become White. A missing
    // entry reads as 2, so Gray is the default.
    const int background = colored >= 2 && colored <= 4 ? colored - 1 : White;
    backgroundButtons[size_t(background)]->setChecked(true);
    if (background == Custom) {
        setCustomColor(custom);
        return;
    }
    applyBackground(background);
    showChoice(backgroundButtons[size_t(background)]);
}

} // namespace Vemra::GUI
