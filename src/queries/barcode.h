#pragma once
#include <QRectF>
#include <QString>
#include <vector>

// Code 128 symbols of the goods labels, as bars to paint. Set B only: the
// digits of a merchandise number encode one by one, so every scanner reads
// the number as printed.
namespace Barcode {

struct Bars {
    std::vector<QRectF> bars; // left to right, x and width in modules, y and height 0..1
    int modules = 0;          // width of the symbol, check and stop characters included
};

// The bars of `text`, or no bars at all when the text cannot be encoded.
Bars code128(const QString& text);

// Width of one module at module scale 1: the standard label's bars.
constexpr double kModuleMm = 25.4 / 96;

} // namespace Barcode
