/*
 * Decides which skins a product offers, replaces stored names that don't fit, and creates the
 * style objects. Questions about names go through a SkinOffer built at each call from the product
 * number and the user's setting, so a changed setting counts from the next call on. styleNames is
 * the master list: a name that isn't in it is neither allowed nor kept by resolve, and its order
 * is the order of the dialog's list unless the product has shadow skins.
 */
#include "style/StyleCatalogue.h"

#include "services/SkinOffer.h"
#include "style/classic/ClassicSkins.h"
#include "style/shadow/ShadowStyle.h"
#include "style/StyleEnvironment.h"
#include "style/old/VemraOldStyle.h"

#include "kernel/ProductInfo.h"

#include <QApplication>
#include <QComboBox>

#include <functional>

namespace Vemra::Style {

namespace {

const QString shadowSuffix = QStringLiteral("Shadow");
const QString darkShadow = QStringLiteral("ModernDarkShadow");
const QString lightShadow = QStringLiteral("ModernLightShadow");
const QString midShadow = QStringLiteral("ModernMidShadow");

// Products of the maker whose windows come in the three shadow skins.
constexpr int shadowSkinProducts[] = {14};

} // namespace

bool SkinOffer::allows(const QString& name) const
{
    if (name.isEmpty() || !styleNames().contains(name))
        return false;
    if (shadowSkins)
        return name.endsWith(shadowSuffix);
    return name.startsWith(QLatin1String("Modern")) || showOldStyles;
}

QString SkinOffer::defaultName() const
{
    return shadowSkins ? darkShadow : QStringLiteral("ModernGray");
}

QString SkinOffer::resolve(const QString& stored) const
{
    if (stored.isEmpty() || !styleNames().contains(stored))
        return defaultName();
    if (allows(stored))
        return stored;
    // Stays close to the stored skin: DarkStyle and ModernGray become the dark shadow skin,
    // MidStyle the middle one, VemraStyle and ModernStyle the light one.
    if (shadowSkins) {
        if (stored.contains(QLatin1String("Gray")) || stored.contains(QLatin1String("Dark")))
            return darkShadow;
        return stored.contains(QLatin1String("Mid")) ? midShadow : lightShadow;
    }
    // Reached by the classic names while they are switched off: DarkStyle and MidStyle turn into
    // ModernGray, VemraStyle into ModernStyle.
    if (stored.contains(QLatin1String("Dark")) || stored.contains(QLatin1String("Mid")))
        return QStringLiteral("ModernGray");
    return QStringLiteral("ModernStyle");
}

QStringList SkinOffer::listed() const
{
    if (shadowSkins)
        return {darkShadow, lightShadow, midShadow};
    // Starts from eight names. Without the classic ones five are left, and taking out the shadow
    // names leaves ModernStyle and ModernGray.
    QStringList list = styleNames();
    if (!showOldStyles)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const QString& name) { return !name.contains(QLatin1String("Modern")); }),
                   list.end());
    for (const QString& name : {darkShadow, lightShadow, midShadow})
        removeStyleName(list, name);
    return list;
}

SkinOffer currentSkinOffer()
{
    return SkinOffer{hasShadowStyles(), showOldStyles()};
}

// VemraOldStyle is absent here although createStyleByName knows it, so allows refuses it and
// resolve answers with the default.
QStringList styleNames()
{
    return {QStringLiteral("VemraStyle"), QStringLiteral("MidStyle"),         QStringLiteral("DarkStyle"),
            QStringLiteral("ModernStyle"), QStringLiteral("ModernGray"),      QStringLiteral("ModernDarkShadow"),
            QStringLiteral("ModernLightShadow"), QStringLiteral("ModernMidShadow")};
}

QStyle* createStyleByName(const QString& name)
{
    static const QHash<QString, std::function<QStyle*()>> factories{
        {QStringLiteral("MidStyle"), [] { return new MidStyle; }},
        {QStringLiteral("DarkStyle"), [] { return new DarkStyle; }},
        {QStringLiteral("ModernStyle"), [] { return new ModernStyle; }},
        {QStringLiteral("ModernGray"), [] { return new ModernGray; }},
        {QStringLiteral("ModernDarkShadow"), [] { return new ModernDarkShadow; }},
        {QStringLiteral("ModernLightShadow"), [] { return new ModernLightShadow; }},
        {QStringLiteral("ModernMidShadow"), [] { return new ModernMidShadow; }},
        {QStringLiteral("VemraOldStyle"), [] { return new VemraOldStyle; }},
    };
    const auto factory = factories.constFind(name);
    // VemraStyle has no entry of its own: it is the answer for that name and for unknown ones.
    // Each call makes a new object, which the receiver has to take over.
    return factory == factories.constEnd() ? new VemraStyle : (*factory)();
}

QString defaultStyleName()
{
    return currentSkinOffer().defaultName();
}

bool hasShadowStyles()
{
    return std::find(std::begin(shadowSkinProducts), std::end(shadowSkinProducts), productId()) !=
           std::end(shadowSkinProducts);
}

bool isModernStyle()
{
    const auto* skin = qobject_cast<const BaseStyle*>(QApplication::style());
    return skin && skin->styleKind() == 1;
}

bool isShadowStyle()
{
    return qobject_cast<const ModernDarkShadow*>(QApplication::style()) && hasShadowStyles();
}

bool isStyleNameAllowed(const QString& name)
{
    return currentSkinOffer().allows(name);
}

QString resolveStyleName(const QString& stored)
{
    return currentSkinOffer().resolve(stored);
}

bool showOldStyles()
{
    return styleSetting(QStringLiteral("Preferences/ShowOldStyle"), false).toBool();
}

bool removeStyleName(QStringList& list, const QString& name)
{
    const int index = list.indexOf(name);
    if (index < 0)
        return false;
    list.removeAt(index);
    return true;
}

void fillStyleCombo(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    combo->setIconSize(QSize(0, 0));
    const SkinOffer offer = currentSkinOffer();
    // The style's objectName is taken as its catalogue name; one that isn't allowed is replaced by
    // the skin resolve would choose.
    QString current = QApplication::style()->objectName();
    if (!offer.allows(current))
        current = offer.resolve(current);
    for (const QString& name : offer.listed())
        combo->addItem(QCoreApplication::translate("StyleName", name.toUtf8().constData()), name);
    // findData searches the untranslated name stored as item data and gives -1 when it is absent;
    // max then selects the first entry.
    combo->setCurrentIndex(std::max(0, combo->findData(current)));
}

Qt::WindowFlags fixedDialogFlags()
{
    // CustomizeWindowHint switches off the default title bar buttons, so only the title remains.
    return Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
}

bool skinsActive()
{
    return qobject_cast<const VemraStyle*>(QApplication::style()) != nullptr;
}

} // namespace Vemra::Style
