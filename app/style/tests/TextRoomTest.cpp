// Every skin gives a text the room it is measured for: menu-bar titles drawn as the bar sizes
// them (the mnemonic marker turned into an underline or nothing), header sections as tall as
// their text and as wide as the scale makes it, and a progress bar's label beside its segments.

#include "DrawingTestSupport.h"

#include <QHeaderView>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionMenuItem>
#include <QStyleOptionProgressBar>
#include <QTableWidget>

namespace {

using namespace Vemra::Style;

using StyleTest::DrawingFixture;
using StyleTest::knownPalette;

// The tests run over this list and ask each skin what a menu bar, header or progress bar would
// ask: they use hand-filled options or real table widgets and check the sizes, rectangles or
// pixels that come back. The menu-bar test creates its styles without installing them and sets
// their scale directly, while the others go through install(). A skin added here is covered by all
// of them.
const char* const allSkins[] = {"VemraStyle",       "DarkStyle",         "MidStyle",
                                "ModernStyle",      "ModernGray",        "ModernDarkShadow",
                                "ModernLightShadow", "ModernMidShadow"};

// The installed skin with mnemonic underlines switched off, as a desktop without keyboard
// navigation shows them.
class WithoutUnderlines : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // QProxyStyle makes itself the proxy of the skin it wraps, so a skin that asks proxy() for
    // this hint while drawing gets 0 from here. Other hints go on to the skin.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_UnderlineShortcut)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

class TextRoom : public DrawingFixture {
protected:
    // A menu-bar item of the text, as large as the skin makes it for the text the bar measures.
    static QImage menuBarItem(QStyle& style, const QString& text, QStyle::State state)
    {
        QStyleOptionMenuItem item;
        item.palette = knownPalette();
        item.menuItemType = QStyleOptionMenuItem::Normal;
        item.text = text;
        item.state = state;
        item.fontMetrics = QFontMetrics(QApplication::font());
        // The measured text is fixed, whatever text is drawn, so the marked and the plain image
        // have equal sizes and can be compared pixel by pixel. TextShowMnemonic keeps the marker
        // out of the measured width.
        const QSize contents = item.fontMetrics.size(Qt::TextShowMnemonic, QStringLiteral("&Wm"));
        item.rect = QRect(QPoint(0, 0), style.sizeFromContents(QStyle::CT_MenuBarItem, &item, contents, nullptr));
        QImage image(item.rect.size(), QImage::Format_ARGB32);
        image.fill(QColor(1, 2, 3));
        QPainter painter(&image);
        painter.setFont(QApplication::font());
        style.drawControl(QStyle::CE_MenuBarItem, &item, &painter, nullptr);
        return image;
    }
};

TEST_F(TextRoom, MenuBarTitlesShowNoMnemonicMarkerInAnySkin)
{
    for (const char* skin : allSkins)
        for (double scale : {1.0, 2.0})
            for (const QStyle::State state : {QStyle::State(QStyle::State_Enabled), QStyle::State_Enabled | QStyle::State_Selected}) {
                SCOPED_TRACE(std::string(skin) + " " + std::to_string(scale) + " " + std::to_string(int(state)));
                auto* base = qobject_cast<Vemra::Style::VemraStyle*>(createStyleByName(QString::fromLatin1(skin)));
                ASSERT_NE(base, nullptr);
                base->scale = scale;
                // The proxy takes ownership of the skin and deletes it at the end of each round,
                // so base must not be used or deleted after that.
                WithoutUnderlines style(base);
                const QImage marked = menuBarItem(style, QStringLiteral("&Wm"), state);
                const QImage plain = menuBarItem(style, QStringLiteral("Wm"), state);
                EXPECT_EQ(marked, plain) << "the marker is drawn or the title is moved";
            }
}

TEST_F(TextRoom, HeaderSectionsAreAsTallAsTheirText)
{
    for (const char* skin : allSkins) {
        SCOPED_TRACE(skin);
        install(skin, 1.0);
        QStyle* style = QApplication::style();
        QFont large = QApplication::font();
        large.setPixelSize(30);
        QStyleOptionHeader header;
        header.text = QStringLiteral("Height");
        // The large font is given in the option alone; a skin that measured with the application's
        // font would come out too low.
        header.fontMetrics = QFontMetrics(large);
        header.orientation = Qt::Horizontal;
        // The invalid QSize carries no contents size, so the height has to come from the header
        // option.
        const QSize size = style->sizeFromContents(QStyle::CT_HeaderSection, &header, QSize(), nullptr);
        const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, &header, nullptr);
        EXPECT_GE(size.height(), header.fontMetrics.height() + 2 * margin);
    }
}

TEST_F(TextRoom, HeaderSectionsStartLargerAtLargerScales)
{
    for (const char* skin : allSkins) {
        SCOPED_TRACE(skin);
        install(skin, 1.0);
        QTableWidget small(2, 2);
        // Both sizes are copied before the second install, because this table is still alive when
        // the skin changes under it.
        const int width = small.horizontalHeader()->defaultSectionSize();
        const int height = small.verticalHeader()->defaultSectionSize();
        install(skin, 2.0);
        QTableWidget large(2, 2);
        // One pixel less than double is accepted, which leaves room for rounding: from 25 at 1.0,
        // for example, 49 at 2.0 still passes.
        EXPECT_GE(large.horizontalHeader()->defaultSectionSize(), 2 * width - 1);
        EXPECT_GE(large.verticalHeader()->defaultSectionSize(), 2 * height - 1);
    }
}

TEST_F(TextRoom, AProgressLabelThatIsNotCentredSitsBesideTheSegments)
{
    for (const char* skin : allSkins)
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(skin) + " " + std::to_string(scale));
            install(skin, scale);
            QStyle* style = QApplication::style();
            QStyleOptionProgressBar bar;
            bar.rect = QRect(0, 0, 400, 30);
            bar.maximum = 100;
            bar.progress = 50;
            bar.text = QStringLiteral("50%");
            bar.textVisible = true;
            bar.textAlignment = Qt::AlignLeft;
            for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                bar.direction = direction;
                const QRect label = style->subElementRect(QStyle::SE_ProgressBarLabel, &bar, nullptr);
                const QRect contents = style->subElementRect(QStyle::SE_ProgressBarContents, &bar, nullptr);
                EXPECT_FALSE(label.intersects(contents));
                // No overlap and a union equal to the bar mean that label and segments share out
                // the whole 400 x 30 rectangle. Which side the label takes is left open in both
                // directions.
                EXPECT_EQ(label.united(contents), bar.rect);
                QFont bold;
                bold.setWeight(75);
                // The room is checked against a bold "100%", not the "50%" shown, so the label
                // still fits when the progress reaches its end.
                EXPECT_GE(label.width(), QFontMetrics(bold).horizontalAdvance(QStringLiteral("100%")));
            }
            bar.textAlignment = Qt::AlignCenter;
            // A centred label lies over the segments, so here both rectangles are the whole bar.
            EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarLabel, &bar, nullptr), bar.rect);
            EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarContents, &bar, nullptr), bar.rect);
        }
}

} // namespace
