// Writes a skin's gallery pages: every element the skin draws in every state, and a window of
// live Qt widgets, as PNG files named <skin>-<scale>-states.png and <skin>-<scale>-widgets.png;
// for the skins the product offers also <skin>-<scale>-custom.png, the program's own elements.
//
//   style-gallery <skin name> <scale> <output folder>

#include "CustomPage.h"
#include "StateMatrix.h"
#include "WidgetPage.h"

#include "kernel/SettingsMap.h"
#include "style/StyleCatalogue.h"
#include "style/StyleEnvironment.h"
#include "style/UiScale.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    bool scaleOk = false;
    const double scale = arguments.size() == 4 ? arguments[2].toDouble(&scaleOk) : 0.0;
    if (!scaleOk || scale < 1.0 || scale > 3.0) {
        std::fprintf(stderr, "usage: style-gallery <skin name> <scale 1..3> <output folder>\n");
        return 2;
    }
    const QString skin = arguments[1];
    const QDir output(arguments[3]);
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(output.path()));
        return 1;
    }

    Vemra::SettingsMap settings;
    Vemra::Style::setStyleSettings(&settings);
    Vemra::Style::applyStyle(Vemra::Style::createStyleByName(skin), scale);

    const QString prefix = QStringLiteral("%1-%2-").arg(skin, QString::number(scale));
    const Gallery::MatrixPage matrix = Gallery::drawStateMatrix(scale);
    const QImage widgets = Gallery::grabWidgetPage().image;
    const QImage custom = Vemra::Style::isShadowStyle() ? Gallery::grabCustomPage().image : QImage();
    Vemra::Style::setStyleSettings(nullptr);
    for (const QString& leak : matrix.painterLeaks)
        std::fprintf(stderr, "painter state changed by %s\n", qPrintable(leak));
    if (!matrix.image.save(output.filePath(prefix + QStringLiteral("states.png"))) ||
        !widgets.save(output.filePath(prefix + QStringLiteral("widgets.png"))) ||
        (!custom.isNull() && !custom.save(output.filePath(prefix + QStringLiteral("custom.png"))))) {
        std::fprintf(stderr, "cannot write the pages to %s\n", qPrintable(output.path()));
        return 1;
    }
    return matrix.painterLeaks.isEmpty() ? 0 : 3;
}
