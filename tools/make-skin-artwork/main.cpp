// Draws every picture, icon, cursor and palette of the program's skins from the colour
// table in SkinColours.cpp, and the resource list that compiles them in:
//
//   make-skin-artwork <folder>      (the committed tree is app/resources/skins)
//
// The output depends on nothing but this program, so a test regenerates it and compares.

#include "FrameIcons.h"
#include "Palettes.h"
#include "RasterPictures.h"
#include "SkinColours.h"
#include "SvgPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Keeps one list of what it wrote, so the resource list cannot name a file that was skipped. Paths
// are relative to root and use forward slashes, as the list prints them unchanged. A failed write
// throws std::runtime_error, which main() turns into exit code 1.
class ArtworkWriter {
public:
    explicit ArtworkWriter(const QString& root) : root(root) {}

    // The file is not opened with QIODevice::Text, so line ends are not translated and the same
    // content gives the same bytes on every platform.
    void text(const QString& path, const QString& content)
    {
        // Asked before prepare(), which would otherwise create the folder and put the skipped path
        // into the resource list.
        if (leftOut(path))
            return;
        QFile file(prepare(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content.toUtf8()) < 0)
            throw std::runtime_error("cannot write " + path.toStdString());
    }

    void image(const QString& path, const QImage& picture)
    {
        if (leftOut(path))
            return;
        // A fixed 100 dpi in every file, not the screen's that the platform or QT_FONT_DPI set.
        constexpr int dotsPerMeter = 3937;
        // 3937 dots per metre are 100 per inch (3937 x 0.0254 = 99.9998). The setters work on a
        // copy, so the caller's picture keeps its own resolution.
        QImage fixed = picture;
        fixed.setDotsPerMeterX(dotsPerMeter);
        fixed.setDotsPerMeterY(dotsPerMeter);
        if (!fixed.save(prepare(path), "PNG"))
            throw std::runtime_error("cannot write " + path.toStdString());
    }

    // The resource list of everything written, in name order.
    void resourceList(const QString& path)
    {
        // Sorting makes the list independent of the order of the calls. Paths are not made unique,
        // so one written twice would be listed twice, and they go in without XML escaping, so a
        // name must hold no ampersand or angle bracket.
        written.sort();
        QString list = QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n");
        for (const QString& file : written)
            list += QStringLiteral("  <file>%1</file>\n").arg(file);
        list += QStringLiteral("</qresource>\n</RCC>\n");
        text(path, list);
    }

private:
    // The gray classic skin ships without its radio buttons, partial check boxes and size
    // grips: it shows those of the dark classic skin, through the skins' picture fallback.
    static bool leftOut(const QString& path)
    {
        // These match anywhere in the path, so one entry covers every state: of this skin's files,
        // 8 radio buttons, 4 partial check boxes and 4 size grips are dropped, 16 in all, while
        // checkbox-normal and checkbox-checked are still written.
        static const char* const borrowed[] = {"skin/radiobutton-", "skin/checkbox-partial", "skin/statusbar-resizeico"};
        if (!path.startsWith(QLatin1String("Styles/MidStyle/")))
            return false;
        return std::any_of(std::begin(borrowed), std::end(borrowed),
                           [&](const char* prefix) { return path.contains(QLatin1String(prefix)); });
    }

    // Must run before the file is opened: neither QFile nor QImage::save() creates missing
    // folders. mkpath() also succeeds for a folder that is already there.
    QString prepare(const QString& path)
    {
        const QString full = root + QLatin1Char('/') + path;
        if (!QDir().mkpath(QFileInfo(full).absolutePath()))
            throw std::runtime_error("cannot create the folder of " + path.toStdString());
        // The resource list goes through text() too, and must not become an entry of its own.
        if (!path.endsWith(QLatin1String(".qrc")))
            written.append(path);
        return full;
    }

    QString root;
    QStringList written;
};

// The ending follows the mark in the file name, so Normal adds nothing: "checkbox-normal.svg" is
// the unchecked box at rest and "checkbox-normal-hovered.svg" the same box under the mouse.
const std::pair<PictureState, const char*> states[] = {{PictureState::Normal, ""},
                                                       {PictureState::Hovered, "-hovered"},
                                                       {PictureState::Clicked, "-clicked"},
                                                       {PictureState::Disabled, "-disabled"}};

void writeSkin(ArtworkWriter& out, const SkinColours& skin)
{
    const QString folder = QStringLiteral("Styles/") + skin.name + QLatin1Char('/');
    out.text(folder + "Standard.palette", standardPaletteFile(skin, offeredSkinOf(skin)));
    out.text(folder + "Extended.palette", extendedPaletteFile(skin, offeredSkinOf(skin)));

    for (const auto& [state, ending] : states) {
        const QString e = QLatin1String(ending);
        out.text(folder + "skin/checkbox-normal" + e + ".svg", checkBoxPicture(skin, 0, state));
        out.text(folder + "skin/checkbox-checked" + e + ".svg", checkBoxPicture(skin, 1, state));
        out.text(folder + "skin/checkbox-partial" + e + ".svg", checkBoxPicture(skin, 2, state));
        out.text(folder + "skin/radiobutton-normal" + e + ".svg", radioButtonPicture(skin, false, state));
        out.text(folder + "skin/radiobutton-checked" + e + ".svg", radioButtonPicture(skin, true, state));
    }
    // Written one by one because the hovered grip ends in "-hover", not in the "-hovered" of the
    // states table.
    out.image(folder + "skin/statusbar-resizeico.png", sizeGripPicture(skin, PictureState::Normal));
    out.image(folder + "skin/statusbar-resizeico-hover.png", sizeGripPicture(skin, PictureState::Hovered));
    out.image(folder + "skin/statusbar-resizeico-clicked.png", sizeGripPicture(skin, PictureState::Clicked));
    out.image(folder + "skin/statusbar-resizeico-disabled.png", sizeGripPicture(skin, PictureState::Disabled));
    out.image(folder + "skin/toolbar-handle.png", toolBarHandleTile(false));
    out.image(folder + "skin/toolbar-handle-simple.png", toolBarHandleTile(true));

    for (const char* variant : {"normal", "checked", "disabled"}) {
        const QString v = QLatin1String(variant);
        out.text(folder + "components/arrow_down-" + v + ".svg", arrowDownPicture(skin, false, v));
        out.text(folder + "topbar/arrow_down-" + v + ".svg", arrowDownPicture(skin, true, v));
    }
    // Only the name is passed on, not the glyph. These icons get no checked form, unlike the bell
    // below and the tools.
    for (const auto& [name, glyph] : topBarIconNames())
        for (const auto& [state, ending] : states)
            out.text(folder + "topbar/" + name + "-normal" + ending + ".svg",
                     lineIconPicture(name, skin, state, false));
    for (const auto& [state, ending] : states) {
        out.text(folder + "topbar/notifications-normal" + ending + ".svg", notificationsPicture(skin, state, false));
        out.text(folder + "topbar/notifications-checked" + ending + ".svg", notificationsPicture(skin, state, true));
    }
    for (const auto& [name, glyph] : toolIconNames()) {
        for (const auto& [state, ending] : states) {
            out.text(folder + "tools/" + name + "-normal" + ending + ".svg", lineIconPicture(name, skin, state, false));
            out.text(folder + "tools/" + name + "-checked" + ending + ".svg", lineIconPicture(name, skin, state, true));
        }
    }
    for (const auto& [name, glyph] : splitModeIconNames()) {
        for (const auto& [state, ending] : states) {
            out.text(folder + "splitmodes/" + name + "-normal" + ending + ".svg", lineIconPicture(name, skin, state, false));
            out.text(folder + "splitmodes/" + name + "-checked" + ending + ".svg", lineIconPicture(name, skin, state, true));
        }
    }
    for (const auto& [name, body] : standardIconNames())
        out.text(folder + "std/" + name + "-normal.svg", standardIconPicture(name, skin));
    // A frame icon's name is joined straight to the skin's folder, so any subfolder has to be part
    // of the name.
    for (const auto& [name, glyph] : frameIconGlyphs()) {
        for (const auto& [state, ending] : states) {
            out.text(folder + name + "-normal" + ending + ".svg", frameIconPicture(name, skin, state, false));
            // A checked form is optional here, while the tools and split modes above write both
            // forms for each icon.
            if (frameIconHasCheckedForm(name))
                out.text(folder + name + "-checked" + ending + ".svg", frameIconPicture(name, skin, state, true));
        }
    }
}

} // namespace

// Returns 0 when everything is written, 1 when drawing or writing failed and 2 for a wrong number
// of arguments.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-skin-artwork <output folder>\n");
        return 2;
    }
    // Painting needs a GUI application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plug-in in this constructor, so the variable has to be set before it;
    // the setting also replaces any value from the caller's environment.
    QGuiApplication app(argc, argv);
    try {
        ArtworkWriter out(QString::fromLocal8Bit(argv[1]));
        for (const SkinColours& skin : skinColours())
            writeSkin(out, skin);
        for (const auto& [name, picture] : oldStylePictures())
            out.image("OldStyle/skin/" + name, picture);
        for (const auto& [name, picture] : cursorPictures())
            out.text("cursors/" + name, picture);
        out.image(QStringLiteral("cursors/EyeDrop_32x32.png"), eyedropperCursorPicture());
        out.image(QStringLiteral("cursors/HandOpen.png"), handCursorPicture(false));
        out.image(QStringLiteral("cursors/HandClose.png"), handCursorPicture(true));
        out.image(QStringLiteral("cursors/ZoomIn.png"), zoomCursorPicture(1));
        out.image(QStringLiteral("cursors/ZoomOut.png"), zoomCursorPicture(-1));
        out.image(QStringLiteral("cursors/ZoomNone.png"), zoomCursorPicture(0));
        // Named after the product as the dialog frame looks them up, size by size.
        for (const int size : {16, 24, 32, 48, 64, 96, 128, 256})
            out.image(QStringLiteral("appicon/Resources/Grandisor_%1x%1.png").arg(size), applicationIcon(size));
        // Last, because the list holds only what has been written up to this call.
        out.resourceList(QStringLiteral("skins.qrc"));
    } catch (const std::exception& error) {
        // Files written before the failure stay on disk, but skins.qrc is then not completed to
        // match them.
        std::fprintf(stderr, "make-skin-artwork: %s\n", error.what());
        return 1;
    }
    return 0;
}
