#pragma once
// The measurement units of the rulers, the grid and the pointer read-out. The unit index used
// everywhere (ruler unit, grid unit, menu data) is the row of `measureUnits`.

#include <QString>

#include <array>

namespace Vemra::DataView {

struct MeasureUnit {
    const char* shortName;
    const char* longName;
    // 0 for the two units that are not lengths (pixels, percent).
    double millimetres;
    // Places a value of the unit is rounded to and shown with.
    int decimals;
};

enum MeasureUnitIndex { UnitPixels, UnitInches, UnitMm, UnitCm, UnitPoints, UnitPicas, UnitPercent, UnitCount };

extern const std::array<MeasureUnit, UnitCount> measureUnits;

// Translated long name (context "Measure"); empty beyond the table.
QString unit_name(int index);
// "%" for percent, else the short name translated in context "Measure" as "Short".
QString unit_short_name(const QString& shortName);
// The value with the unit's decimals, trailing zeros dropped; pixels use pixelDecimals.
QString format_unit_value(const MeasureUnit& unit, int pixelDecimals, double value);
// A value along an axis of sizePx image pixels at dpi pixels per inch, from one unit to another;
// 0 where the resolution (or, for percent, the extent) gives no scale.
double convert_units(const MeasureUnit& from, const MeasureUnit& to, int sizePx, double value, double dpi);

// How many of `perPixel` units one unit of the table is: the factor that turns a unit count
// into viewport pixels at `scale` viewport pixels per image pixel. Percent counts hundredths
// of `extent` (viewport pixels; 1 when that is zero); an index beyond the table gives 1.
double pixels_per_unit(int unit, double scale, double dpi, double extent);

} // namespace Vemra::DataView
