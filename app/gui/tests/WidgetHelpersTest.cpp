// The bundled font, the standard tool-button texts, the clickable label and the skins'
// shadow hook.

#include "GuiTestSupport.h"
#include "gui/WidgetHelpers.h"
#include "kernel/ProductInfo.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QPainter>
#include <QToolButton>

namespace {

using WidgetHelpers = GuiTest::SkinFixture;

// Counts the font registrations that the helper logs.
class RegistrationLog {
public:
    RegistrationLog()
    {
        // Switches the category's debug output on, or the line counted below might not be emitted.
        QLoggingCategory::setFilterRules(QStringLiteral("lib.gui.debug=true"));
        count = 0;
        previous = qInstallMessageHandler(&RegistrationLog::handle);
    }
    ~RegistrationLog()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    int registrations() const { return count; }

private:
    // Qt takes a plain function here, so the handler must be static and the count with it; two
    // logs alive at once would share that count. Messages are not passed on to the previous
    // handler.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (QByteArray(context.category) == "lib.gui" && message.contains("registering roboto font"))
            ++count;
    }
    static inline int count = 0;
    QtMessageHandler previous;
};

TEST_F(WidgetHelpers, BundledFontRegistersItsFileOnceWhenTheFamilyIsMissing)
{
    // Called before the log exists, so whatever this logs is not counted.
    getRobotoFont();
    ASSERT_TRUE(QFile::exists(":/fonts/Roboto-Regular.ttf"));
    RegistrationLog log;
    // The family asked for is missing, so the file is registered and the font takes the family
    // name stored in it. The second font() call must reuse the result: one registration for two
    // calls.
    Vemra::GUI::BundledFont font(QStringLiteral("NoSuchFamilyAnywhere"), QStringLiteral(":/fonts/Roboto-Regular.ttf"));
    EXPECT_EQ(font.font().family(), "Roboto");
    EXPECT_EQ(font.font().family(), "Roboto");
    EXPECT_EQ(log.registrations(), 1);
    EXPECT_FALSE(QFontDatabase().styles(QStringLiteral("Roboto")).isEmpty());
}

TEST_F(WidgetHelpers, BundledFontWithoutItsFileFallsBackToTheVerdanaFamily)
{
    // The database may substitute another family where Verdana is not installed, so the test
    // compares with its answer, not with the name.
    const QString verdana = QFontDatabase().font(QStringLiteral("Verdana"), QString(), 10).family();
    Vemra::GUI::BundledFont font(QStringLiteral("NoSuchFamilyAnywhere"), QStringLiteral(":/fonts/missing.ttf"));
    EXPECT_EQ(font.font().family(), verdana);
    EXPECT_EQ(font.font().family(), verdana) << "later calls keep the fallback";
}

TEST_F(WidgetHelpers, RobotoFontLeavesSizeAndWeightAtTheirDefaults)
{
    const QFont font = getRobotoFont();
    EXPECT_EQ(font.family(), "Roboto");
    EXPECT_FALSE(font.italic());
    // Compared with a default QFont, so the test does not fix a number.
    EXPECT_EQ(font.weight(), QFont().weight());
}

TEST_F(WidgetHelpers, StandardButtonTextsByType)
{
    struct Case {
        int type;
        QString tooltip;
        QString statusTip;
    };
    const Case cases[] = {
        {0, "", ""},
        {1, "Load image from file", "LoadImage_HINT"},
        {6, "Apply the result to the image", "Apply_HINT"},
        {12, QStringLiteral("%1 home page...").arg(productDisplayName()), ""},
        {14, "Share", "BTN_SHARE_HINT"},
        {15, "", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases) {
        QToolButton button;
        // Stale texts, so that empty expected values prove that the helper cleared them.
        button.setText("text");
        button.setToolTip("old");
        button.setStatusTip("old");
        retranslateStandardButton(&button, c.type);
        EXPECT_TRUE(button.text().isEmpty()) << c.type;
        EXPECT_EQ(button.toolTip(), c.tooltip) << c.type;
        EXPECT_EQ(button.statusTip(), c.statusTip) << c.type;
    }
    // A null button just has to be survived.
    retranslateStandardButton(nullptr, 1);
}

TEST_F(WidgetHelpers, ComboSwitchesEditabilityKeepingIndexAndText)
{
    QComboBox combo;
    combo.addItems({"A", "B", "C"});
    combo.setCurrentIndex(1);
    setComboEditable(&combo, true);
    ASSERT_TRUE(combo.isEditable());
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.lineEdit()->text(), "B");

    // The typed text matches no item, and leaving edit mode must bring back item 1, B.
    combo.lineEdit()->setText("typed");
    setComboEditable(&combo, false);
    EXPECT_FALSE(combo.isEditable());
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.currentText(), "B");
    // Repeating the current mode and passing null must change nothing.
    setComboEditable(&combo, false);
    setComboEditable(nullptr, true);
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST_F(WidgetHelpers, ClickableLabelReportsEveryRelease)
{
    Vemra::GUI::ClickableLabel label(QStringLiteral("label"));
    label.resize(100, 30);
    label.show();
    QSignalSpy clicks(&label, &Vemra::GUI::ClickableLabel::clicked);
    QTest::mouseClick(&label, Qt::LeftButton);
    QTest::mouseClick(&label, Qt::RightButton);
    // Pressed inside the 100 x 30 label and released far outside it, which still counts. With the
    // left and the right click this makes 3.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(500, 500));
    EXPECT_EQ(clicks.size(), 3);
}

TEST_F(WidgetHelpers, ShadowHookDrawsNothing)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The copy shares its pixels until painting starts and then keeps the white ones.
    const QImage before = image;
    QPainter painter(&image);
    EXPECT_FALSE(drawShadow(&painter, QRect(5, 5, 30, 30), 4, 6, 0.3));
    painter.end();
    EXPECT_EQ(image, before);
}

TEST_F(WidgetHelpers, LargestVisibleTopLevelSkipsHiddenAndExceptedWindows)
{
    QWidget small;
    QWidget large;
    QWidget hidden;
    small.resize(300, 200);
    large.resize(500, 400);
    hidden.resize(900, 900);
    // Nothing is shown yet, so there is no answer. This also needs earlier tests to leave no
    // window open.
    EXPECT_EQ(Vemra::GUI::largestVisibleTopLevel(), nullptr);
    small.show();
    large.show();
    // The hidden window is the biggest at 900 x 900 but was never shown, so 500 x 400 wins; the
    // argument takes one window out of the contest.
    EXPECT_EQ(Vemra::GUI::largestVisibleTopLevel(), &large);
    EXPECT_EQ(Vemra::GUI::largestVisibleTopLevel(&large), &small);
    EXPECT_EQ(Vemra::GUI::largestVisibleTopLevel(&small), &large);
    large.hide();
    EXPECT_EQ(Vemra::GUI::largestVisibleTopLevel(), &small);
    EXPECT_EQ(Vemra::GUI::largestVisibleTopLevel(&small), nullptr);
}

} // namespace
