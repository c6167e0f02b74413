#pragma once
// A QVariantAnimation over integers that reports each step as an int. The interpolation is
// done in single precision and truncated toward zero, so a blink from 0 to 3 passes 1 at
// its half-way point. GUI thread only.

#include <QVariantAnimation>

namespace Vemra::GUI {

class IntAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    explicit IntAnimation(QObject* parent = nullptr);

signals:
    void valueChanged(int value);

protected:
    void updateCurrentValue(const QVariant& value) override;
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;
};

} // namespace Vemra::GUI
