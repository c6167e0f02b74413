/*
 * Resolves stored style names against the styles on offer, installs a style with its palette on
 * the application, and passes the UI scale to the application object by method name, with no link
 * to its class.
 */
#include "style/StyleServices.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

namespace {

const QStringList& offeredStyles()
{
    static const QStringList names{QStringLiteral("VemraStyle")};
    return names;
}

} // namespace

QString defaultStyleName()
{
    return QStringLiteral("VemraStyle");
}

QString resolveStyleName(const QString& stored)
{
    return offeredStyles().contains(stored) ? stored : defaultStyleName();
}

QStyle* createStyleByName(const QString&)
{
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

double autoUiScale()
{
    return 1.0;
}

void applyStyle(QStyle* style, double scale)
{
    // Zero or a negative scale stands for automatic: 0 becomes 1.0 here.
    if (scale <= 0.0)
        scale = autoUiScale();
    QApplication::setStyle(style);
    // Read back after setStyle, so the palette is the new style's.
    QApplication::setPalette(QApplication::style()->standardPalette());
    // The application object lives above this library; reach it through its meta-object.
    if (QObject* app = QCoreApplication::instance()) {
        // DirectConnection finishes each call before the next, so the scale is set before the
        // change is announced.
        QMetaObject::invokeMethod(app, "setStyleScale", Qt::DirectConnection, Q_ARG(double, scale));
        QMetaObject::invokeMethod(app, "emitStyleChanged", Qt::DirectConnection);
    }
}

bool skinsActive()
{
    return true;
}

QString styleResourcePath(const QString& name)
{
    return QStringLiteral(":/styles/") + resolveStyleName(QString()) + QLatin1Char('/') + name;
}

QPixmap appIconPixmap(int size)
{
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull() || size < 1)
        return {};
    // icon.pixmap may return less than the size asked for.
    return icon.pixmap(size, size).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
