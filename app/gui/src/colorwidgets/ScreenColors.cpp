/*
 * Finds the colour profile of the screen a widget is on and converts colours for display there.
 * Without a profile manager or a screen profile the processing is empty, and convertForScreen then
 * returns pixels unchanged, so callers need no check of their own.
 */
#include "gui/colorwidgets/ScreenColors.h"

#include "cmm/ProfileManager.h"
#include "datastorage/ColorProcessing.h"

#include <QGuiApplication>
#include <QWidget>

namespace Vemra::GUI {

using DataStorage::cManagerCMM_Profile;

CMM::cProfile::ptr_t screenProfileOf(const QWidget* widget)
{
    const cManagerCMM_Profile* manager = cManagerCMM_Profile::Instance();
    if (!manager)
        return {};
    // Without a widget the first screen is used.
    const int screen = widget ? int(QGuiApplication::screens().indexOf(widget->screen())) : 0;
    return manager->GetProfile(cManagerCMM_Profile::ScreenProfileName(screen));
}

// Meant to be fetched once and reused for many pixels, since every call looks up the profile and
// builds a new processing.
CMM::cProcessing::ptr_t screenColorProcessing(const QWidget* widget)
{
    CMM::cProfile::ptr_t screen = screenProfileOf(widget);
    if (!screen)
        return {};
    CMM::cProfile::ptr_t working;
    const DataStorage::PixelFormat bgra = DataStorage::PixelFormat::bgra8();
    DataStorage::XFormOptions options;
    options.intent = 0;
    return DataStorage::makeColorProcessing(bgra, working, bgra, screen, options);
}

QRgb convertForScreen(const CMM::cProcessing::ptr_t& processing, QRgb rgb)
{
    // QRgb in memory is the 8-bit BGRA pixel on little-endian machines.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QRgb words are read as BGRA pixels");
    // One pixel is converted in place, with source and target the same word.
    if (processing)
        processing->process(&rgb, &rgb, 1);
    return rgb;
}

QColor displayColor(const QWidget* widget, const GUI::ColorExchange& color)
{
    return color.toQColor(screenProfileOf(widget));
}

} // namespace Vemra::GUI
