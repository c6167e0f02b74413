/*
 * Animates an integer: interpolates between two end values in float and emits each step as a
 * signal.
 */
#include "gui/IntAnimation.h"

namespace Vemra::GUI {

IntAnimation::IntAnimation(QObject* parent) : QVariantAnimation(parent) {}

void IntAnimation::updateCurrentValue(const QVariant& value)
{
    emit valueChanged(value.toInt());
}

QVariant IntAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    const int start = from.toInt();
    const int end = to.toInt();
    // The cast cuts toward zero: 0 to 5 at progress 0.5 gives 2.
    return static_cast<int>(float(end - start) * float(progress) + float(start));
}

} // namespace Vemra::GUI
