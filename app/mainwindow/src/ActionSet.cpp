/*
 * Builds the window's actions and menu bar, and switches the actions as work starts and ends.
 * setBusyState parks their states through TActionWrapper and brings them back at Idle. Two menu
 * entries only pass a click on: runEntry goes to run or cancel, whichever OnMenuAboutToShow picked
 * for the busy state, and options goes to preferences. Help and the web pages go through openPage,
 * which shows the address when no program takes it. Texts are set at construction and again at
 * each language change.
 */
#include "mainwindow/ActionSet.h"

#include "application/VemraApplication.h"
#include "gui/dialogs/VemraMessageBox.h"
#include "kernel/Locations.h"
#include "kernel/ProductInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

// Saved states are 0 for true, 1 for false and 2 for nothing saved. An enabled action is saved as
// 0, so restore enables it again whatever was set in between. A second save before a restore
// overwrites the first.
void TActionWrapper::save()
{
    savedVisible = isVisible() ? 0 : 1;
    savedEnabled = isEnabled() ? 0 : 1;
}

// Puts back what save kept and marks it used, so a second restore in a row changes nothing.
void TActionWrapper::restore()
{
    if (savedEnabled != 2) {
        setEnabled(savedEnabled == 0);
        savedEnabled = 2;
    }
    if (savedVisible != 2) {
        setVisible(savedVisible == 0);
        savedVisible = 2;
    }
}

// Drops the saved enabling as well, so the restore at the end of a busy phase does not undo the
// value forced here. A saved visibility stays.
void TActionWrapper::forceEnabled(bool enabled)
{
    savedEnabled = 2;
    setEnabled(enabled);
}

TGrandisorActionSet::TGrandisorActionSet(QWidget* window)
    : QObject(window), window(window), apply(new TActionWrapper(this)), cancel(new TActionWrapper(this)),
      help(new TActionWrapper(this)), webSite(new TActionWrapper(this)), about(new TActionWrapper(this)),
      preferences(new TActionWrapper(this)), run(new TActionWrapper(this)), homePage(new TActionWrapper(this)),
      bar(new QMenuBar(nullptr))
{
    for (QAction* action : {static_cast<QAction*>(apply), static_cast<QAction*>(cancel), static_cast<QAction*>(help),
                            static_cast<QAction*>(webSite), static_cast<QAction*>(about),
                            static_cast<QAction*>(preferences), static_cast<QAction*>(run),
                            static_cast<QAction*>(homePage)})
        action->setIconVisibleInMenu(false);
    apply->setShortcut(QKeySequence::Save);
    run->setCheckable(true);
    help->setShortcut(QKeySequence::HelpContents);
    about->setMenuRole(QAction::AboutRole);
    connect(help, &QAction::triggered, this, &TGrandisorActionSet::showHelp);
    connect(webSite, &QAction::triggered, this, &TGrandisorActionSet::visitSite);
    connect(about, &QAction::triggered, this, &TGrandisorActionSet::showAbout);
    connect(homePage, &QAction::triggered, this, &TGrandisorActionSet::openProductWebPage);

    menuRun = bar->addMenu(QString());
    runEntry = menuRun->addAction(QString());
    connect(runEntry, &QAction::triggered, this, &TGrandisorActionSet::OnProxyRunTriggered);
    menuHelp = bar->addMenu(QString());
    menuHelp->addAction(help);
    menuHelp->addAction(webSite);
    menuHelp->addAction(homePage);
    menuHelp->addSeparator();
    menuHelp->addAction(about);
    quit = menuHelp->addAction(QString());
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &TGrandisorActionSet::OnQuitTriggered);
    options = menuHelp->addAction(QString());
    options->setMenuRole(QAction::PreferencesRole);
    options->setIconVisibleInMenu(false);
    connect(options, &QAction::triggered, this, &TGrandisorActionSet::OnShowOptionsTriggered);
    // Both menus report here, but OnMenuAboutToShow acts on the run menu alone.
    for (QMenu* menu : {menuRun, menuHelp})
        connect(menu, &QMenu::aboutToShow, this, &TGrandisorActionSet::OnMenuAboutToShow);
    if (VemraApplication* application = VemraApplication::instance())
        connect(application, &VemraApplication::languageChanged, this, &TGrandisorActionSet::OnLanguageChanged);
    // Comes after the menus and entries exist, because setTexts writes to each of them without a
    // check.
    setTexts();
    runTarget = run;
}

TGrandisorActionSet::~TGrandisorActionSet()
{
    // Unless a window took it, the menu bar is the set's.
    delete bar;
}

void TGrandisorActionSet::setTexts()
{
    menuHelp->setTitle(macMenuHelpText());
    apply->setText(macMenuApplyText());
    menuRun->setTitle(macMenuRunText());
    cancel->setText(macMenuCancelText());
    run->setText(macMenuRunText());
    runEntry->setText(macMenuRunText());
    help->setText(macMenuHelpItemText());
    webSite->setText(macMenuWebSiteText());
    about->setText(macMenuAboutText());
    preferences->setText(macMenuPreferencesText());
    options->setText(macMenuPreferencesText());
    quit->setText(macMenuQuitText());
    homePage->setText(macMenuHomePageText());
}

void TGrandisorActionSet::OnLanguageChanged(const QString&)
{
    setTexts();
}

// Moves between Idle, FullRun and OtherBusy. From Idle, the states are saved before anything is
// disabled, and a full run leaves cancel usable. A busy state asked for during the other one does
// not replace it: busy stays as it was and only cancel is touched. The run action is not switched
// here.
void TGrandisorActionSet::setBusyState(int state)
{
    const int old = busy;
    if (state == OtherBusy && old == FullRun) {
        cancel->restore();
        return;
    }
    if (state == FullRun && old == OtherBusy) {
        cancel->save();
        cancel->setEnabled(false);
        return;
    }
    // Without this, repeating a busy state would save the already disabled actions over their real
    // states.
    if (state == old)
        return;
    busy = state;
    TActionWrapper* const kept[] = {apply, cancel, help, webSite, about, preferences, homePage};
    if (state != Idle) {
        for (TActionWrapper* action : kept)
            action->save();
        apply->setEnabled(false);
        cancel->setEnabled(state == FullRun);
        for (TActionWrapper* action : {help, webSite, about, preferences, homePage})
            action->setEnabled(false);
    } else {
        for (TActionWrapper* action : kept)
            action->restore();
    }
}

// Chooses what the run entry does just before the menu opens. It relies on sender(), so it works
// only when called by a menu's signal. During a full run the entry takes cancel's text and is
// enabled; otherwise it follows the run action.
void TGrandisorActionSet::OnMenuAboutToShow()
{
    if (sender() != menuRun)
        return;
    if (busy == FullRun) {
        runTarget = cancel;
        runEntry->setEnabled(true);
    } else {
        runTarget = run;
        runEntry->setEnabled(run->isVisible() && run->isEnabled());
    }
    runEntry->setText(runTarget->text());
}

void TGrandisorActionSet::OnProxyRunTriggered(bool)
{
    // A target chosen before the state changed is not triggered.
    if ((busy == FullRun) == (runTarget == cancel))
        runTarget->trigger();
}

void TGrandisorActionSet::OnQuitTriggered()
{
    // The window decides whether it may close.
    if (window)
        window->close();
}

// The options entry is not among the actions setBusyState disables, so the check here is what
// makes it do nothing while preferences is off.
void TGrandisorActionSet::OnShowOptionsTriggered()
{
    if (preferences->isEnabled())
        preferences->trigger();
}

void TGrandisorActionSet::openPage(const QUrl& url)
{
    if (openUrl(url))
        return;
    // Nothing on this computer took the address (no browser): the user gets it to copy.
    qWarning("PUI.url: no program opened %s", qPrintable(url.toDisplayString()));
    VemraMessageBox box(QMessageBox::Warning, vendorDisplayName() + QLatin1Char(' ') + productDisplayName(),
                        QCoreApplication::translate("Grandisor",
                                                    "The page could not be opened. You can copy its address "
                                                    "and open it in your web browser:"),
                        QMessageBox::Ok, window);
    // A local file is shown as a plain path, other addresses as a full URL.
    box.addSelectableText(url.toDisplayString(QUrl::PreferLocalFile));
    box.exec();
}

// Prefers the installed help page and falls back to the online tutorial. The language part of that
// address is "en" when there is no application object or its language is empty.
void TGrandisorActionSet::showHelp()
{
    const QString path = Locations::path(Locations::Help, QStringLiteral("index.html"));
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        openPage(QUrl::fromLocalFile(path));
        return;
    }
    const VemraApplication* application = VemraApplication::instance();
    const QString language = application ? application->currentLanguage() : QStringLiteral("en");
    openPage(QUrl(QStringLiteral("%1/%2/%3-tutorial/howwork/index.php")
                      .arg(makerSiteUrl(), language.isEmpty() ? QStringLiteral("en") : language, productNameLower())));
}

void TGrandisorActionSet::visitSite()
{
    openPage(QUrl(makerSiteUrl()));
}

void TGrandisorActionSet::openProductWebPage()
{
    openPage(QUrl(productPageLink()));
}

void TGrandisorActionSet::showAbout()
{
    QCoreApplication* application = QCoreApplication::instance();
    // The box runs its own event loop, so the window's filter on the application is taken off
    // first and does not see events meant for the box.
    application->removeEventFilter(window);
    QMessageBox::about(window, vendorDisplayName() + QLatin1Char(' ') + productDisplayName(),
                       QStringLiteral("%1 %2").arg(productDisplayName(), productVersion()));
    // The window may have gone while the box was open.
    if (window)
        application->installEventFilter(window);
}
