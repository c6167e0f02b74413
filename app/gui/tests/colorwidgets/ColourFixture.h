#pragma once
// Colour widgets run under a skin with an empty settings store of their own.

#include "../GuiTestSupport.h"
#include "gui/color/ColorExchange.h"
#include "gui/WidgetSettings.h"

#include <QMouseEvent>

namespace GuiTest {

class ColourFixture : public SkinFixture {
protected:
    void SetUp() override
    {
        SkinFixture::SetUp();
        Vemra::GUI::setWidgetSettings(&widgetSettings);
    }

    void TearDown() override
    {
        Vemra::GUI::setWidgetSettings(nullptr);
        SkinFixture::TearDown();
    }

    Vemra::SettingsMap widgetSettings;
};

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Receives colours through the slot the colour dialog entries connect by name.
class ColourReceiver : public QWidget {
    Q_OBJECT
public:
    QList<QColor> received;
public slots:
    void onColorSelected(Vemra::GUI::ColorExchange color) { received.append(color.toQColor({})); }
};

} // namespace GuiTest
