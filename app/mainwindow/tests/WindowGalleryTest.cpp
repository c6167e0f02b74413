// The window as a user meets it, kept as pictures to look at: on a 1920 x 1080 screen in every
// offered skin, in English and German, at every offered scale, after opening a photograph and
// after a run, with its options dialog and with the hints under the image, written to
// build/test-artifacts/window-gallery. What needs no eyes is checked on the way: every button,
// label and combo box of the window and the dialog has room for its text, and where the window
// has its default size the hint panel shows every hint whole in either place.

#include "mainwindow/PluginUI.h"
#include "mainwindow/WindowSettings.h"

#include "application/VemraApplication.h"
#include "hostlink/WindowDocument.h"
#include "kernel/SettingsMap.h"
#include "style/StyleCatalogue.h"
#include "style/StyleEnvironment.h"
#include "style/UiScale.h"

#include "FakeHost.h"
#include "GuiTestSupport.h"
#include "TextFit.h"
#include "ViewTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QtMath>
#include <QPixmapCache>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTextEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using WindowTest::FakeHost;

const QString galleryFolder = QStringLiteral(GRANDISOR_BINARY_DIR "/test-artifacts/window-gallery");

// The sample photograph as an 8-bit RGB document of the host.
Vemra::Host::Document photoDocument()
{
    const QImage photo = QImage(QStringLiteral(GRANDISOR_SOURCE_DIR "/examples/chelsea.png"))
                             .convertToFormat(QImage::Format_RGB888);
    EXPECT_FALSE(photo.isNull());
    Vemra::Host::Document document(photo.width(), photo.height(), Vemra::Host::ColorMode::RGB,
                                   Vemra::Host::SampleDepth::Bits8, false);
    document.setResolution({72, 72});
    document.setTitle("/home/user/pictures/chelsea.png");
    for (int plane = 0; plane < 3; ++plane) {
        std::span<std::uint8_t> bytes = document.planeBytes(plane);
        for (int y = 0; y < photo.height(); ++y) {
            const uchar* row = photo.constScanLine(y);
            for (int x = 0; x < photo.width(); ++x)
                bytes[std::size_t(y) * std::size_t(photo.width()) + std::size_t(x)] = row[3 * x + plane];
        }
    }
    return document;
}

// What the options dialog offers, read through the lists it fills.
QStringList offeredSkins()
{
    QComboBox combo;
    Vemra::Style::fillStyleCombo(&combo);
    QStringList skins;
    for (int i = 0; i < combo.count(); ++i)
        skins.append(combo.itemData(i).toString());
    return skins;
}

// The scales the options dialog offers for the window on its screen.
QList<double> offeredScales(const QWidget& window)
{
    return Vemra::Style::offeredUiScales(Vemra::Style::baseMinimumSize(&window), window.screen()->availableGeometry().size());
}

// Every hint the window shows: its start text and the status tips of its shown controls.
QStringList windowHints(const PluginUI& window)
{
    QStringList hints{QCoreApplication::translate("PluginUI", "startTEXT")};
    for (const QWidget* widget : window.findChildren<QWidget*>())
        if (widget->isVisibleTo(&window) && !widget->statusTip().isEmpty() && !hints.contains(widget->statusTip()))
            hints.append(widget->statusTip());
    return hints;
}

struct WindowGallery : ::testing::Test {
    void SetUp() override
    {
        ViewTest::application();
        // The scale list and its limit follow the real screen of the display.
        Vemra::Style::setScreenInfoOverride(std::nullopt);
        ASSERT_TRUE(QDir().mkpath(galleryFolder));
    }
    void TearDown() override
    {
        window.reset();
        host.reset();
        VemraApplication::instance()->switchLanguage(QStringLiteral("en"));
        ViewTest::installSkin("ModernDarkShadow");
    }

    void open()
    {
        window.reset();
        host.reset();
        settings = Vemra::SettingsMap();
        host = std::make_unique<FakeHost>(photoDocument());
        window = std::make_unique<PluginUI>(document, Vemra::SettingsGroupRW(&settings, QString()), &result,
                                            Vemra::GUI::NewsSource{[] { return QString(); }, 1000});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), EventLoopSpin::eventLimitMs));
        ASSERT_TRUE(GuiTest::spinUntil([&] { return window->mainView->hasImage(); }));
        GuiTest::spinFor(300);
    }

    // Keeps the window's picture and says which of its texts lack room.
    void keep(const QString& name)
    {
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        const QString path = QDir(galleryFolder).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        const QStringList clipped = WindowTest::clippedTexts(window.get());
        EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << ": " << clipped.join(QStringLiteral("; ")).toStdString();
        checkHints(name);
    }

    // Where the window has its default size (the screen left room for it), the hint panel
    // shows each hint whole, without scrolling, in either of its places: under the settings
    // and under the image window, which is kept as a picture too. The start text and the
    // stored place are back afterwards.
    void checkHints(const QString& name)
    {
        if (window->size() != PluginUI::defaultSize())
            return;
        const struct {
            HintsPlace place;
            QTextEdit* panel;
            const char* picture;
        } places[] = {
            {HintsPlace::UnderSettings, window->PLtextInfo, nullptr},
            {HintsPlace::UnderView, window->PLtextInfo_2, "-hints-under-image"},
        };
        for (const auto& [place, panel, picture] : places) {
            placeHints(place, window->PLtextInfo, window->line_3, window->PLtextInfo_2, window->line_4);
            GuiTest::spinFor(50);
            ASSERT_TRUE(panel->isVisible());
            for (const QString& hint : windowHints(*window)) {
                QStatusTipEvent tip(hint);
                QApplication::sendEvent(window.get(), &tip);
                const int need = qCeil(panel->document()->size().height());
                EXPECT_LE(need, panel->viewport()->height())
                    << name.toStdString() << ": the hint panel " << panel->objectName().toStdString() << " is "
                    << panel->viewport()->height() << " high for " << need << ": "
                    << panel->toPlainText().toStdString();
            }
            window->setLang(VemraApplication::instance()->currentLanguage());
            if (picture) {
                GuiTest::spinFor(50);
                const QString path =
                    QDir(galleryFolder).filePath(name + QLatin1String(picture) + QStringLiteral(".png"));
                EXPECT_TRUE(window->screen()->grabWindow(window->winId()).toImage().save(path)) << path.toStdString();
            }
        }
        placeHints(HintsPlace(window->hintsPlacement()), window->PLtextInfo, window->line_3, window->PLtextInfo_2,
                   window->line_4);
        GuiTest::spinFor(50);
    }

    // Opens the options dialog with the Options button, keeps its picture, says which of its
    // texts lack room and cancels it.
    void keepOptions(const QString& name)
    {
        bool answered = false;
        GuiTest::ModalAnswer look([&](QWidget* dialog) {
            answered = true;
            const QString path = QDir(galleryFolder).filePath(name + QStringLiteral("-options.png"));
            EXPECT_TRUE(dialog->grab().save(path)) << path.toStdString();
            const QStringList clipped = WindowTest::clippedTexts(dialog);
            EXPECT_TRUE(clipped.isEmpty()) << "options " << name.toStdString() << ": "
                                           << clipped.join(QStringLiteral("; ")).toStdString();
            EXPECT_TRUE(window->screen()->availableGeometry().contains(dialog->window()->frameGeometry()))
                << "options " << name.toStdString() << " off the screen";
            dialog->findChild<QAbstractButton*>(QStringLiteral("btnCancel"))->click();
        });
        window->btnOption->click();
        EXPECT_TRUE(answered) << name.toStdString();
    }

    void showEverySkinAndScale(const char* language)
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
        const QStringList skins = offeredSkins();
        ASSERT_FALSE(skins.isEmpty());
        Vemra::Style::applyStyle(Vemra::Style::createStyleByName(skins.first()), 1.0);
        open();
        const QList<double> scales = offeredScales(*window);
        ASSERT_EQ(scales.last(), 1.75);
        for (const QString& skin : skins)
            for (const double scale : scales) {
                const QString name =
                    QStringLiteral("%1-%2-%3").arg(skin, QLatin1String(language)).arg(qRound(scale * 100));
                SCOPED_TRACE(name.toStdString());
                Vemra::Style::applyStyle(Vemra::Style::createStyleByName(skin), scale);
                QPixmapCache::clear();
                VemraApplication::instance()->switchLanguage(QString::fromLatin1(language));
                open();
                keep(name + QStringLiteral("-opened"));
                keepOptions(name);
                window->scaleWidth->setValue(200);
                emit window->scaleWidth->editingFinished();
                QTest::mouseClick(window->btnRun, Qt::LeftButton);
                ASSERT_TRUE(GuiTest::spinUntil([&] { return window->resultIsComplete(); }, 120000));
                GuiTest::spinFor(300);
                keep(name + QStringLiteral("-run"));
            }
    }

    Vemra::SettingsMap settings;
    std::unique_ptr<FakeHost> host;
    WindowDocument document;
    int result = 99;
    std::unique_ptr<PluginUI> window;
};

TEST_F(WindowGallery, ShowsTheWindowInEnglishInEverySkinAndScaleOpenedAndAfterARun)
{
    showEverySkinAndScale("en");
}

TEST_F(WindowGallery, ShowsTheWindowInGermanInEverySkinAndScaleOpenedAndAfterARun)
{
    showEverySkinAndScale("de");
}

} // namespace

// Profiles and settings of the test program in temporary folders.
static const auto* const sandbox = ::testing::AddGlobalTestEnvironment(new ViewTest::Sandbox);
