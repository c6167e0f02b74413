// Disabled push buttons of every skin: their label stays readable against the button's face,
// and still reads as disabled beside an enabled button's label.

#include "DrawingTestSupport.h"

#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

using StyleTest::DrawingFixture;

class DisabledText : public DrawingFixture {};

double channelLuminance(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour)
{
    return 0.2126 * channelLuminance(colour.red()) + 0.7152 * channelLuminance(colour.green()) +
           0.0722 * channelLuminance(colour.blue());
}

// The contrast ratio of two colours, 1 (equal) to 21 (black on white).
double contrast(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between the button's face, sampled left of the label, and any pixel
// of its label. The label's large bold letters have solid strokes in any font.
double labelContrast(bool enabled)
{
    QPushButton button(QStringLiteral("MMMM"));
    QFont font = button.font();
    font.setPixelSize(40);
    font.setBold(true);
    button.setFont(font);
    button.setEnabled(enabled);
    button.resize(300, 80);
    const QImage image = button.grab().toImage();
    const QColor face(image.pixel(20, 40));
    double strongest = 1.0;
    for (int y = 20; y < 60; ++y)
        for (int x = 60; x < 240; ++x)
            strongest = std::max(strongest, contrast(face, QColor(image.pixel(x, y))));
    return strongest;
}

TEST_F(DisabledText, PushButtonLabelsAreReadableAndStillLookDisabled)
{
    for (const char* name : {"VemraStyle", "MidStyle", "DarkStyle", "ModernStyle", "ModernGray", "ModernDarkShadow",
                             "ModernLightShadow", "ModernMidShadow"}) {
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << name << " at " << scale);
            install(name, scale);
            const double disabled = labelContrast(false);
            const double enabled = labelContrast(true);
            EXPECT_GE(disabled, 2.0);
            EXPECT_LT(disabled, 0.75 * enabled);
        }
    }
}

} // namespace
