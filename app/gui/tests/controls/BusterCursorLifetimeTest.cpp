// The program creates and deletes its application object for every run: the spin box's drag
// cursors must go with it and come back fresh in the next run.

#include "gui/controls/SpinBoxBuster.h"

#include "style/StyleResources.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

QObject* cursorHolder()
{
    return QCoreApplication::instance()->findChild<QObject*>(QStringLiteral("SpinBoxBusterCursors"));
}

TEST(BusterCursorLifetime, CursorsLiveAndDieWithTheApplicationOfARun)
{
    static int argc = 1;
    static char name[] = "gui_cursor_tests";
    static char* argv[] = {name, nullptr};
    Vemra::Style::registerStyleResources();
    for (int run = 0; run < 2; ++run) {
        auto application = std::make_unique<QApplication>(argc, argv);
        EXPECT_EQ(cursorHolder(), nullptr) << "run " << run << " starts without cursors";
        EXPECT_FALSE(SpinBoxBuster::dragCursor().pixmap().isNull()) << "run " << run;
        EXPECT_EQ(SpinBoxBuster::textCursor().shape(), Qt::IBeamCursor);
        QPointer<QObject> holder = cursorHolder();
        ASSERT_NE(holder, nullptr);
        application.reset();
        EXPECT_TRUE(holder.isNull()) << "the cursors outlived the application of run " << run;
    }
}

} // namespace
