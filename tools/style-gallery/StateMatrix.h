#pragma once
// The gallery's state matrix: every element a skin draws for the program, in every state a
// user meets, drawn through the installed style one cell each.

#include <QImage>
#include <QRect>
#include <QStringList>

class QStyle;

namespace Gallery {

enum class CellState { Normal, Hovered, Pressed, Checked, Disabled, Focused, FakeDisabled };
inline constexpr int stateCount = 7;
QString stateName(CellState state);

// The rows of the matrix, by name; the program's own elements end in "(custom)".
QStringList elementNames();

// The page's layout at a scale: a label column and one column per state, a header row.
struct MatrixLayout {
    explicit MatrixLayout(double scale);
    QSize pageSize(int rows) const;
    // The cell of a row and state on the page; elements draw into it shrunk by the margin.
    QRect cellRect(int row, CellState state) const;
    int margin() const;

    double scale;
};

struct MatrixPage {
    QImage image;
    // One line per cell whose drawing left the painter's pen, brush or clip changed.
    QStringList painterLeaks;
};

// Draws the matrix through the application's current style.
MatrixPage drawStateMatrix(double scale);

} // namespace Gallery
