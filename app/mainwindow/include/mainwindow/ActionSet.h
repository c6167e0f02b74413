#pragma once
// The window's application actions (apply, cancel, run, help, web site, home page, about,
// preferences) and its menu bar with a Run menu and a Help menu. The window's top-bar
// buttons trigger the same actions, so a button and its menu entry share enabling and
// shortcut.
//
// During a run the window puts the set into a busy state: the actions that must not be used
// meanwhile are disabled and afterwards get back exactly the state they had. In a full run
// the Run menu's entry stands for the cancel action. GUI thread only.

#include <QAction>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

class QMenu;
class QUrl;

class QWidget;

// An action that remembers its visibility and enabling across a busy period.
class TActionWrapper : public QAction {
public:
    explicit TActionWrapper(QObject* parent) : QAction(parent) {}

    void save();
    // Puts back what save() kept, once.
    void restore();
    // Enables or disables the action for good: a busy period's end does not undo it.
    void forceEnabled(bool enabled);

private:
    // 2: nothing saved; 1 hidden or disabled; 0 visible or enabled.
    int savedVisible = 2;
    int savedEnabled = 2;
};

class TGrandisorActionSet : public QObject {
    Q_OBJECT
public:
    enum BusyState { Idle = 0, FullRun = 1, OtherBusy = 2 };

    // The window closes through the quit entry and is the parent of the About box.
    explicit TGrandisorActionSet(QWidget* window);
    ~TGrandisorActionSet() override;

    QAction* applyAction() const { return apply; }
    QAction* cancelAction() const { return cancel; }
    QAction* runAction() const { return run; }
    QAction* helpAction() const { return help; }
    QAction* aboutAction() const { return about; }
    QAction* homePageAction() const { return homePage; }
    QAction* webSiteAction() const { return webSite; }
    QAction* preferencesAction() const { return preferences; }
    QAction* runMenuEntry() const { return runEntry; }
    QAction* quitEntry() const { return quit; }
    QAction* optionsEntry() const { return options; }
    QMenu* runMenu() const { return menuRun; }
    QMenu* helpMenu() const { return menuHelp; }
    // Owned by the set until the window takes it (QMainWindow::setMenuBar).
    QMenuBar* menuBar() const { return bar; }
    int busyState() const { return busy; }

    void setBusyState(int state);

public slots:
    // Help, web site and home page open in the desktop's browser; when none takes the address,
    // a message box over the window shows it as text to copy.
    void showHelp();
    void visitSite();
    void openProductWebPage();
    // While the About box is open the window filters no event of the application; afterwards
    // it filters all of them (it acts only on double clicks on its own tool buttons).
    void showAbout();
    void OnLanguageChanged(const QString& language);
    void OnQuitTriggered();
    // The Help menu's options entry: the preferences action, unless a busy period disabled it.
    void OnShowOptionsTriggered();
    void OnMenuAboutToShow();
    void OnProxyRunTriggered(bool checked);

private:
    void setTexts();
    void openPage(const QUrl& url);

    QPointer<QWidget> window;
    TActionWrapper* apply;
    TActionWrapper* cancel;
    TActionWrapper* help;
    TActionWrapper* webSite;
    TActionWrapper* about;
    TActionWrapper* preferences;
    TActionWrapper* run;
    TActionWrapper* homePage;
    QAction* runTarget = nullptr;
    QPointer<QMenuBar> bar;
    QMenu* menuHelp;
    QMenu* menuRun;
    QAction* runEntry;
    QAction* quit;
    QAction* options;
    int busy = Idle;
};
