// The tab button asks its style for the styled tab; the icon tool-button style draws the icon
// of the button's state and no panel; the combo box tells when its list closes.

#include "../GuiTestSupport.h"

#include "gui/controls/VemraComboBox.h"
#include "gui/controls/VemraStyledPushBTab.h"
#include "gui/controls/VemraToolButtonStyle.h"

#include "style/StyledTabOption.h"

#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QToolButton>

namespace {

using Vemra::Style::StyledTabOption;

// Records the control elements a widget asks to draw, and the tab option it passes.
class RecordingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Records first and then forwards, so the wrapped skin still paints. Qt declares this method
    // const, which is why the two recording fields are mutable.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        elements.push_back(element);
        // The downcast is done only once both the element and the option's version match. The
        // option is copied by value because the pointer is good only during the draw call.
        if (element == Vemra::Style::CE_StyledTab && option->version == StyledTabOption::Version)
            tab = *static_cast<const StyledTabOption*>(option);
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Kept in call order. A proxy style also becomes the proxy of the style it wraps, so elements
    // that style requests through proxy() would be recorded here too.
    mutable std::vector<ControlElement> elements;
    mutable std::optional<StyledTabOption> tab;
};

struct TabButton : GuiTest::SkinFixture {};

TEST_F(TabButton, IsAFixedHeightExclusiveFlatToggle)
{
    VemraStyledPushBTab button;
    // Nothing has laid out or shown the button yet, so the constructor alone has to set the
    // height.
    EXPECT_EQ(button.height(), 20);
    EXPECT_EQ(button.maximumHeight(), 20);
    EXPECT_EQ(button.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button.isCheckable() && button.autoExclusive() && button.isFlat());
}

TEST_F(TabButton, AsksTheSkinForTheStyledTab)
{
    struct Case {
        bool checked;
        bool enabled;
    };
    // Each case gets its own button and its own recorder, so the recorded lists start empty.
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
        VemraStyledPushBTab button;
        // QProxyStyle takes ownership of the style it wraps, but QWidget::setStyle() takes no
        // ownership of the proxy. Parenting the proxy to the button is what frees it.
        auto* recording = new RecordingStyle(Vemra::Style::createStyleByName(QStringLiteral("ModernDarkShadow")));
        recording->setParent(&button);
        button.setStyle(recording);
        button.setText(QStringLiteral("After"));
        button.setChecked(c.checked);
        button.setEnabled(c.enabled);
        button.resize(80, 20);
        QImage target(80, 20, QImage::Format_ARGB32);
        // render() paints the widget without showing it. The pixels are never read; only what was
        // asked of the style counts.
        button.render(&target);
        // The exact comparison also fails if the button draws an ordinary push-button bevel or
        // label besides the tab.
        ASSERT_EQ(recording->elements, std::vector<QStyle::ControlElement>{Vemra::Style::CE_StyledTab});
        ASSERT_TRUE(recording->tab.has_value());
        EXPECT_EQ(recording->tab->checked, c.checked);
        EXPECT_EQ(recording->tab->enabled, c.enabled);
        EXPECT_FALSE(recording->tab->dashed);
        EXPECT_EQ(recording->tab->text, QStringLiteral("After"));
        EXPECT_EQ(recording->tab->rect, button.rect());
    }
}

TEST_F(TabButton, TakesTheApplicationPaletteOnAStyleChange)
{
    VemraStyledPushBTab button;
    QPalette odd = button.palette();
    // A colour set on the widget itself normally survives a change of the application palette, so
    // the button has to drop it in its own handling of the event.
    odd.setColor(QPalette::Window, QColor(1, 2, 3));
    button.setPalette(odd);
    install("ModernGray", 1.0);
    QEvent change(QEvent::StyleChange);
    // sendEvent() delivers synchronously, so the button has handled the change before the palettes
    // are compared.
    QApplication::sendEvent(&button, &change);
    EXPECT_EQ(button.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}

// A tool button whose icon is one colour per mode and state.
struct IconToolButton : GuiTest::SkinFixture {
    static QPixmap solid(const QColor& colour)
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(colour);
        return pixmap;
    }

    // Draws one button into the fixture's image and returns its middle pixel. The image stays
    // available afterwards, so the caller can examine other pixels of the same drawing.
    QColor centreAfterDrawing(QStyle::State state)
    {
        QIcon icon;
        // Only four combinations of mode and state have a picture of their own, each in a
        // different colour, so the colour drawn tells which one the style picked.
        icon.addPixmap(solid(Qt::red), QIcon::Normal, QIcon::Off);
        icon.addPixmap(solid(Qt::green), QIcon::Normal, QIcon::On);
        icon.addPixmap(solid(Qt::yellow), QIcon::Active, QIcon::Off);
        icon.addPixmap(solid(Qt::gray), QIcon::Disabled, QIcon::Off);
        QStyleOptionToolButton option;
        option.rect = QRect(0, 0, 40, 40);
        option.state = state;
        option.subControls = QStyle::SC_ToolButton;
        option.icon = icon;
        // Larger than the 40-pixel button on purpose. The pixmaps are 16 pixels wide and QIcon
        // does not enlarge them, so the icon still comes out at 16.
        option.iconSize = QSize(64, 64);
        image = QImage(40, 40, QImage::Format_ARGB32);
        // Blue is none of the icon's colours, so a pixel that is still blue was not painted, which
        // is how a drawn panel would be noticed.
        image.fill(Qt::blue);
        QPainter painter(&image);
        style.drawComplexControl(QStyle::CC_ToolButton, &option, &painter);
        return image.pixelColor(20, 20);
    }

    VemraToolButtonStyle style;
    QImage image;
};

TEST_F(IconToolButton, DrawsTheIconOfTheStateCentredWithoutAPanel)
{
    struct Case {
        QStyle::State state;
        QColor centre;
    };
    // Either On or Sunken selects the On picture. Hovering selects the Active picture only
    // together with AutoRaise, and a state without Enabled selects the Disabled one.
    const Case cases[] = {
        {QStyle::State_Enabled, Qt::red},
        {QStyle::State_Enabled | QStyle::State_On, Qt::green},
        {QStyle::State_Enabled | QStyle::State_Sunken, Qt::green},
        {QStyle::State_Enabled | QStyle::State_MouseOver, Qt::red},
        {QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_AutoRaise, Qt::yellow},
        {QStyle::State_None, Qt::gray},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centreAfterDrawing(c.state), c.centre) << int(c.state);
        // The icon is limited to the 40-pixel button; the corners keep what was below.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
        EXPECT_EQ(image.pixelColor(39, 39), QColor(Qt::blue));
        // (40 - 16) / 2 = 12, so pixel 12 is the first one of the icon on both axes and pixel 11
        // the last one of the background.
        EXPECT_EQ(image.pixelColor(12, 12), c.centre) << "a 16-pixel icon is centred";
        EXPECT_EQ(image.pixelColor(11, 11), QColor(Qt::blue));
    }
}

// Records the primitives the icon style draws for a button's menu part.
class MenuRecordingStyle : public VemraToolButtonStyle {
public:
    // Stands in for the base class's method when drawComplexControl() asks for a primitive, then
    // passes the call on so the drawing still takes place.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        drawn.push_back({element, option->type, option->state});
        VemraToolButtonStyle::drawPrimitive(element, option, painter, widget);
    }

    // Holds copies of the option's fields, since the option itself need not outlive the call.
    struct Drawn {
        PrimitiveElement element;
        int optionType;
        State state;
    };
    mutable std::vector<Drawn> drawn;
};

TEST_F(IconToolButton, DrawsTheMenuArrowWithAPlainOption)
{
    struct Case {
        QStyle::State state;
        bool menuActive;
        bool dropDown;
    };
    // The drop-down panel is expected when the button is raised, when it is on, or when its menu
    // part is active. A plain enabled button gets the arrow alone.
    const Case cases[] = {
        {QStyle::State_Enabled, false, false},
        {QStyle::State_Enabled | QStyle::State_Raised, false, true},
        {QStyle::State_Enabled, true, true},
        {QStyle::State_Enabled | QStyle::State_On, false, true},
        // An auto-raise button neither hovered nor enabled loses its raised look.
        {QStyle::State_AutoRaise | QStyle::State_Raised, false, false},
    };
    for (const Case& c : cases) {
        MenuRecordingStyle recording;
        QStyleOptionToolButton option;
        option.rect = QRect(0, 0, 40, 20);
        option.state = c.state;
        option.subControls = QStyle::SC_ToolButtonMenu;
        // An active menu part is what has to turn into State_Sunken on the options passed to the
        // primitives.
        option.activeSubControls = c.menuActive ? QStyle::SC_ToolButtonMenu : QStyle::SC_None;
        option.features = QStyleOptionToolButton::MenuButtonPopup;
        QImage target(40, 20, QImage::Format_ARGB32);
        QPainter painter(&target);
        recording.drawComplexControl(QStyle::CC_ToolButton, &option, &painter);
        std::vector<QStyle::PrimitiveElement> expected;
        if (c.dropDown)
            expected.push_back(QStyle::PE_IndicatorButtonDropDown);
        // The arrow is expected in every case and after the panel, because drawn first it would be
        // painted over.
        expected.push_back(QStyle::PE_IndicatorArrowDown);
        std::vector<QStyle::PrimitiveElement> elements;
        for (const auto& d : recording.drawn) {
            elements.push_back(d.element);
            // qstyleoption_cast goes by the type field, so a primitive option still marked as a
            // tool button could send a style into its tool-button code.
            EXPECT_EQ(d.optionType, QStyleOption::SO_Default) << "never a tool-button option in disguise";
            EXPECT_EQ(bool(d.state & QStyle::State_Sunken), c.menuActive);
        }
        // Also catches the case where nothing was drawn, in which the loop above would check
        // nothing.
        EXPECT_EQ(elements, expected) << int(c.state) << (c.menuActive ? " active" : "");
    }
}

TEST_F(IconToolButton, OtherControlsGoToTheApplicationStyle)
{
    // One option serves both drawings, so any difference between the images comes from the path
    // taken.
    QStyleOptionSlider slider;
    slider.rect = QRect(0, 0, 40, 40);
    slider.state = QStyle::State_Enabled;
    slider.minimum = 0;
    slider.maximum = 10;
    QImage viaStyle(40, 40, QImage::Format_ARGB32);
    QImage viaApplication(40, 40, QImage::Format_ARGB32);
    viaStyle.fill(Qt::blue);
    viaApplication.fill(Qt::blue);
    {
        // The inner scope ends the painter before its image is compared.
        QPainter painter(&viaStyle);
        style.drawComplexControl(QStyle::CC_Slider, &slider, &painter);
    }
    {
        QPainter painter(&viaApplication);
        QApplication::style()->drawComplexControl(QStyle::CC_Slider, &slider, &painter);
    }
    EXPECT_EQ(viaStyle, viaApplication);
    QImage untouched(40, 40, QImage::Format_ARGB32);
    untouched.fill(Qt::blue);
    // Without this check, two drawings that both left the image blue would count as equal and
    // pass.
    EXPECT_NE(viaStyle, untouched) << "the skin drew the slider";
}

TEST(VemraComboBoxTest, TellsWhenItsListCloses)
{
    // This test has no skin fixture, and a widget cannot be created before the application object
    // exists.
    GuiTest::application();
    VemraComboBox combo;
    QSignalSpy closed(&combo, &VemraComboBox::popupHided);
    // The list was never opened, so the signal follows the call to hidePopup() and not an actual
    // change of visibility.
    combo.hidePopup();
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
