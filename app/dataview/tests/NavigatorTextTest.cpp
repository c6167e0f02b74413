// What the navigator's zoom edit reads from typed text and shows for a zoom.

#include "dataview/Navigator.h"

#include <gtest/gtest.h>

namespace {

using namespace Vemra::DataView;

TEST(NavigatorText, TypedPercentagesAreReadClampedAndRoundedToOneDecimal)
{
    const QLocale c(QLocale::C);
    // The limits are 1 and 6400 percent: 0.001 is raised to 1 and 99999 is cut to 6400. One
    // decimal is kept, so 33.33 gives 33.3 and 12.25 goes up to 12.3.
    const std::pair<const char*, double> numbers[] = {
        {"250", 250}, {"250%", 250}, {"250 %", 250}, {" 33.33 ", 33.3}, {"0.001", 1}, {"99999", 6400}, {"12.25", 12.3},
    };
    for (const auto& [text, percent] : numbers) {
        const auto read = typedZoomPercent(QString::fromLatin1(text), c);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_DOUBLE_EQ(*read, percent) << text;
    }
    // A number can also be refused instead of clamped: 1e12 yields nothing, although 99999 does
    // give the upper limit.
    for (const char* text : {"inf", "nan", "1e12", "-1e300", "abc", "", "%"})
        EXPECT_FALSE(typedZoomPercent(QString::fromLatin1(text), c).has_value()) << text;
    // The decimal sign follows the locale passed in.
    EXPECT_DOUBLE_EQ(*typedZoomPercent(QStringLiteral("33,3"), QLocale(QLocale::German)), 33.3);
}

TEST(NavigatorText, TheEditShowsPercentToOneDecimal)
{
    // A zoom is a factor: 0.3333 is 33.33 percent, shown as 33.3%.
    const std::pair<double, const char*> cases[] = {
        {1.0, "100%"}, {0.3333, "33.3%"}, {12.5, "1250%"}, {0.01, "1%"}, {64, "6400%"}, {0.66, "66%"},
    };
    for (const auto& [zoom, text] : cases)
        EXPECT_EQ(zoomEditText(zoom), QString::fromLatin1(text)) << zoom;
}

} // namespace
