#pragma once
// Drawing elements of the installed skin onto an image with a palette of distinct colours,
// checking that every element gives the painter back with its pen, brush and clip.

#include "StyleTestSupport.h"
#include "style/classic/VemraStyle.h"

#include <QPainter>

#include <cstdlib>
#include <functional>

namespace StyleTest {

inline QPalette knownPalette()
{
    QPalette palette;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, QColor(200, 200, 200)},     {QPalette::Button, QColor(180, 180, 180)},
        {QPalette::Midlight, QColor(100, 100, 250)},   {QPalette::Dark, QColor(50, 50, 50)},
        {QPalette::Light, QColor(250, 250, 250)},      {QPalette::Base, QColor(255, 255, 240)},
        {QPalette::Text, QColor(0, 0, 0)},             {QPalette::Highlight, QColor(0, 0, 200)},
        {QPalette::HighlightedText, QColor(255, 255, 0)}, {QPalette::ButtonText, QColor(10, 10, 10)},
        {QPalette::BrightText, QColor(255, 0, 255)},   {QPalette::WindowText, QColor(20, 20, 20)},
        {QPalette::Mid, QColor(120, 120, 120)},        {QPalette::Shadow, QColor(5, 5, 5)},
    };
    for (const auto& [role, colour] : roles)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, colour);
    palette.setColor(QPalette::Disabled, QPalette::Dark, QColor(90, 90, 90));
    return palette;
}

class DrawingFixture : public StyleFixture {
protected:
    Vemra::Style::VemraStyle& skin(double scale = 1.0)
    {
        install("VemraStyle", scale);
        return *static_cast<Vemra::Style::VemraStyle*>(QApplication::style());
    }

    // A fresh canvas filled with a colour that no element draws with.
    QImage canvas(QSize size) const
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(1, 2, 3));
        return image;
    }

    // Runs draw on a painter over the image with a recognisable pen, brush and clip, and
    // checks they are as before afterwards.
    void paint(QImage& image, const std::function<void(QPainter*)>& draw) const
    {
        QPainter painter(&image);
        const QPen pen(QColor(11, 22, 33), 3);
        const QBrush brush(QColor(44, 55, 66), Qt::Dense2Pattern);
        const QRegion clip(QRect(QPoint(0, 0), image.size()));
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.setClipRegion(clip);
        draw(&painter);
        EXPECT_EQ(painter.pen(), pen);
        EXPECT_EQ(painter.brush(), brush);
        EXPECT_TRUE(painter.hasClipping());
        EXPECT_EQ(painter.clipRegion(), clip);
    }

    static QColor at(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

    static int countIn(const QImage& image, const QRect& area, const QColor& colour)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += QColor(image.pixel(x, y)) == colour;
        return count;
    }

    static int countColour(const QImage& image, const QColor& colour) { return countIn(image, image.rect(), colour); }

    // Pixels within `tolerance` of `colour` in every channel: the body of antialiased text,
    // whose glyphs need not cover any pixel whole in every font a machine may offer.
    static int countNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor seen(image.pixel(x, y));
                count += std::abs(seen.red() - colour.red()) <= tolerance
                         && std::abs(seen.green() - colour.green()) <= tolerance
                         && std::abs(seen.blue() - colour.blue()) <= tolerance;
            }
        return count;
    }
};

} // namespace StyleTest
