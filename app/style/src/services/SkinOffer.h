#pragma once
// The skin-choosing rules for either kind of product: one that offers the three shadow skins
// and one that offers the Modern skins (and, on request, the classic ones). The public
// functions apply them with this product's flag and the user's setting.

#include <QStringList>

namespace Vemra::Style {

struct SkinOffer {
    bool shadowSkins;    // the product offers exactly the three shadow skins
    bool showOldStyles;  // the user asked for the classic skins as well

    bool allows(const QString& name) const;
    QString defaultName() const;
    QString resolve(const QString& stored) const;
    // The skin names of the options dialog's list, in list order.
    QStringList listed() const;
};

SkinOffer currentSkinOffer();

} // namespace Vemra::Style
