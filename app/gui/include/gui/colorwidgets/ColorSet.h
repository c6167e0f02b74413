#pragma once
// The process-wide set of working colours: foreground, background and 25 named custom
// colours. It lives while someone holds it: the first holder creates it from the settings
// (group "Components/SharedColorSet"), the last one to let go saves it. It may also carry a
// colour source through which a modeless colour dialog picks colours outside itself.
// GUI thread only.

#include "gui/color/ColorExchange.h"

#include <QObject>
#include <QPoint>

#include <array>
#include <memory>

namespace Vemra::GUI {

// Supplies colours to a modeless colour dialog from outside the dialog.
class ColorDialogSource {
public:
    virtual ~ColorDialogSource() = default;
    virtual void dialogShown() = 0;
    virtual void dialogHidden() = 0;
    // True where a colour can be picked (the dialog then shows its eyedropper cursor).
    virtual bool hasColorAt(const QPoint& globalPosition) = 0;
    // The colour at the point; model 0 means none.
    virtual GUI::ColorExchange colorAt(const QPoint& globalPosition) = 0;
};

class ColorSet : public QObject {
    Q_OBJECT
public:
    static constexpr int CustomCount = 25;

    struct CustomColor {
        QString name;
        GUI::ColorExchange color;
        // The colour as last shown, 0xAARRGGBB; an entry with alpha 0 is empty.
        quint32 drawn = 0;
        bool isSet() const { return drawn >= 0x01000000u; }
    };

    static std::shared_ptr<ColorSet> instance();
    ~ColorSet() override;

    ColorDialogSource* colorSource() const { return source; }
    // The source must outlive every dialog opened while it is set; null removes it.
    void setColorSource(ColorDialogSource* newSource) { source = newSource; }

    const GUI::ColorExchange& foreground() const { return foregroundColor; }
    const GUI::ColorExchange& background() const { return backgroundColor; }
    const CustomColor& custom(int index) const { return customColors.at(size_t(index)); }

signals:
    void foregroundChanged(Vemra::GUI::ColorExchange color);
    void backgroundChanged(Vemra::GUI::ColorExchange color);
    void customChanged(int index);
    void foregroundInstalled(Vemra::GUI::ColorExchange color);
    void backgroundInstalled(Vemra::GUI::ColorExchange color);

public slots:
    void setForegroundColor(Vemra::GUI::ColorExchange color);
    void setBackgroundColor(Vemra::GUI::ColorExchange color);
    // An index outside 0..24 is ignored; a transparent colour empties a set entry.
    void setCustomColor(int index, Vemra::GUI::ColorExchange color);

private:
    ColorSet();
    void load();
    void save() const;

    GUI::ColorExchange foregroundColor;
    GUI::ColorExchange backgroundColor;
    std::array<CustomColor, CustomCount> customColors;
    ColorDialogSource* source = nullptr;
};

} // namespace Vemra::GUI
