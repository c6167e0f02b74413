/*
 * Converts lengths between pixels, physical units and percent of an image side, and turns units
 * and values into display text. The table drives the conversion: an entry's millimetre factor and
 * decimal count decide how a value is converted, rounded and printed. A factor of zero marks
 * pixels and percent, which have no fixed length and depend on the resolution or image side passed
 * in. pixels_per_unit works from an enumerator and keeps its own factors, so a changed unit has to
 * be changed there too.
 */
#include "dataview/MeasureUnits.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdint>

namespace Vemra::DataView {

// The short names are translated as "Short" in context "Measure", the long names plainly.
const std::array<MeasureUnit, UnitCount> measureUnits{{
    {"px", QT_TRANSLATE_NOOP("Measure", "pixels"), 0.0, 0},
    {"in", QT_TRANSLATE_NOOP("Measure", "inches"), 25.4, 3},
    {"mm", QT_TRANSLATE_NOOP("Measure", "mm"), 1.0, 1},
    {"cm", QT_TRANSLATE_NOOP("Measure", "cm"), 10.0, 2},
    {"pt", QT_TRANSLATE_NOOP("Measure", "points"), 25.4 / 72, 3},
    {"pc", QT_TRANSLATE_NOOP("Measure", "picas"), 25.4 / 6, 3},
    {"pr", QT_TRANSLATE_NOOP("Measure", "percent"), 0.0, 0},
}};

namespace {

// Halves go away from zero: 1.2346 with three decimals becomes 1235.1, is cut to 1235 and returns
// 1.235. The scaled value has to fit in 32 bits, about 2.1 million units at three decimals.
double roundTo(double value, int decimals)
{
    if (decimals <= 0)
        return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale + (value < 0 ? -0.5 : 0.5);
    return static_cast<int32_t>(scaled) / scale;
}

bool sameUnit(const MeasureUnit& a, const MeasureUnit& b) { return &a == &b || qstrcmp(a.shortName, b.shortName) == 0; }
bool isPercent(const MeasureUnit& unit) { return qstrcmp(unit.shortName, "pr") == 0; }
bool nearZero(double value) { return std::abs(value) <= 1e-6; }

} // namespace

QString unit_name(int index)
{
    if (index < 0 || index >= UnitCount)
        return {};
    return QCoreApplication::translate("Measure", measureUnits[index].longName);
}

QString unit_short_name(const QString& shortName)
{
    if (shortName == QLatin1String("pr"))
        return QStringLiteral("%");
    return QCoreApplication::translate("Measure", shortName.toLatin1().constData(), "Short");
}

QString format_unit_value(const MeasureUnit& unit, int pixelDecimals, double value)
{
    int decimals = unit.decimals;
    // Pixels and percent both have zero decimals in the table; the second letter tells them apart,
    // and only pixels take the caller's count.
    if (decimals == 0 && unit.shortName[0] != '\0' && unit.shortName[1] == 'x')
        decimals = pixelDecimals;
    // Trailing zeros are dropped by taking the first digit count that shows the value in full: 2.5
    // fails at 0 and passes at 1, while 2.0 passes at 0 and prints as 2.
    if (decimals > 0) {
        for (int p = 0; p < decimals; ++p) {
            const double scaled = static_cast<int>(std::pow(10.0, p)) * value;
            if (std::abs(scaled - std::trunc(scaled)) <= 1e-6) {
                decimals = p;
                break;
            }
        }
    }
    return QStringLiteral("%1").arg(value, 0, 'f', decimals, QLatin1Char(' '));
}

double convert_units(const MeasureUnit& from, const MeasureUnit& to, int sizePx, double value, double dpi)
{
    // Equal units return the value unrounded, so percent to percent needs neither size nor
    // resolution.
    if (sameUnit(from, to))
        return value;
    const double mmPerPixel = 25.4 / dpi;
    if (isPercent(from)) {
        if (nearZero(value) || nearZero(dpi))
            return 0;
        // 50 percent of 3000 pixels is 1500 pixels, which at 300 dpi comes to 5 inches.
        const double pixels = sizePx * value / 100;
        if (to.millimetres == 0)
            return pixels;
        return roundTo(pixels * mmPerPixel / to.millimetres, to.decimals);
    }
    const double fromMm = from.millimetres != 0 ? from.millimetres : mmPerPixel;
    if (isPercent(to)) {
        if (sizePx == 0 || nearZero(dpi))
            return 0;
        const double pixels = from.millimetres == 0 ? value : value * fromMm / mmPerPixel;
        return pixels * 100 / sizePx;
    }
    if (nearZero(dpi))
        return 0;
    const double mm = value * fromMm;
    if (to.millimetres == 0)
        return mm / mmPerPixel;
    return roundTo(mm / to.millimetres, to.decimals);
}

double pixels_per_unit(int unit, double scale, double dpi, double extent)
{
    switch (unit) {
    case UnitPixels: return scale;
    case UnitInches: return scale * dpi;
    case UnitMm: return scale * dpi / 25.4;
    case UnitCm: return scale * dpi / 2.54;
    case UnitPoints: return scale * dpi / 72;
    case UnitPicas: return scale * dpi / 6;
    // One percent of the extent, whatever the scale and dpi: 8 for an extent of 800. An extent
    // near zero gives 1 so that the factor does not vanish.
    case UnitPercent: return nearZero(extent) ? 1.0 : extent * 0.01;
    default: return 1.0;
    }
}

} // namespace Vemra::DataView
