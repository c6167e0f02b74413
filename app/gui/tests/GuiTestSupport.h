#pragma once
// What the widget-library tests share: one QApplication for the test program, a skin
// installed at a UI scale, waiting on the event loop, and answering modal dialogs.

#include "EventLoopSpin.h"

#include "kernel/SettingsMap.h"
#include "style/StyleCatalogue.h"
#include "style/StyleEnvironment.h"
#include "style/StyleResources.h"
#include "style/UiScale.h"

#include <QApplication>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace GuiTest {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

using EventLoopSpin::spinFor;
using EventLoopSpin::spinUntil;

// Calls answer with the modal dialog as soon as one is shown (polled, so it also reaches a
// dialog run by exec()), however late it comes while the answer lives: a loaded machine may
// take seconds to show it, and a dialog left unanswered would hang the test. A dialog still
// open two seconds after the answer (a failed check inside it) is closed.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer) : answer(std::move(answer))
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll.stop();
            QPointer<QWidget> open(modal);
            this->answer(modal);
            QTimer::singleShot(2000, [open] {
                if (open && open->isVisible())
                    open->close();
            });
        });
        poll.start(5);
    }

private:
    std::function<void(QWidget*)> answer;
    QTimer poll;
};

// Each test runs on a 1920 x 1080 screen at 96 dpi with empty settings under a skin.
class SkinFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        Vemra::Style::setStyleSettings(&settings);
        Vemra::Style::setScreenInfoOverride(Vemra::Style::ScreenInfo{QSize(1920, 1080), 96});
        Vemra::Style::registerStyleResources();
        install("ModernDarkShadow", 1.0);
    }

    void TearDown() override
    {
        Vemra::Style::setStyleSettings(nullptr);
        Vemra::Style::setScreenInfoOverride(std::nullopt);
    }

    void install(const char* name, double scale)
    {
        Vemra::Style::applyStyle(Vemra::Style::createStyleByName(QString::fromLatin1(name)), scale);
        QPixmapCache::clear();
    }

    Vemra::SettingsMap settings;
};

} // namespace GuiTest
