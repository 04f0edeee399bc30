/*
 * Works out where labels fall on the sheet and turns the copies box and the price into checked
 * values. Everything rests on geometry(), whose labels per row decide how place() splits an index.
 */
#include "queries/labels.h"
#include "data/money.h"

namespace Labels {

Geometry geometry(Size size, Path path)
{
    switch (size) {
    case Size::Standard:
        return {4, 50, {3, 3}, {24, 2.5}, {3, 8}, 15, 1.0, 10};
    case Size::Small:
        return {6, 32, {3, 4}, {18, 4}, {3, 8}, 12, 0.7, 7};
    case Size::Large:
        if (path == Path::Copies)
            return {3, 65, {3, 2}, {32, 2}, {3, 8}, 19, 1.3, 11};
        return {4, 50, {3, 2}, {32, 2}, {3, 8}, 18, 1.3, 12};
    }
    return geometry(Size::Standard, path);
}

int rowsPerPage()
{
    // (297 - 20) / 55 is 5.04, cut down to 5 rows.
    return int((kPageHeightMm - 2 * kMarginMm) / kRowMm);
}

Place place(int index, Size size, Path path)
{
    const Geometry g = geometry(size, path);
    // Standard size, index 22: row 5, so page 1, row 0, column 2, with its corner at (110, 10) mm.
    const int row = index / g.perRow;
    Place p;
    p.page = row / rowsPerPage();
    p.row = row % rowsPerPage();
    p.column = index % g.perRow;
    p.topLeftMm = QPointF(kMarginMm + p.column * g.pitchMm, kMarginMm + p.row * kRowMm);
    return p;
}

std::optional<int> parseCopies(const QString& text)
{
    const QString t = text.trimmed();
    // At most four digits, so toInt() cannot overflow; "0000" gets this far and is refused below.
    if (t.isEmpty() || t.size() > 4)
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt; // a decimal point or a sign
    const int n = t.toInt();
    if (n < 1 || n > kMaxCopies)
        return std::nullopt;
    return n;
}

// To the cent, halves to even, as every amount of the shop.
QString priceText(double price)
{
    return Money::fromDouble(price).text();
}

} // namespace Labels
