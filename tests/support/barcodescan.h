#pragma once
#include <QImage>
#include <QRectF>
#include <QStringList>

// Reads printed barcodes back: a PDF page rasterised with pdftoppm, parts of
// it decoded with zbarimg (Code 128 only).
namespace BarcodeScan {
constexpr int kDpi = 400;
// Page `page` (1-based) of the PDF in grey; a null image when it has none.
QImage page(const QString& pdf, int page);
// The texts of the symbols zbarimg finds in `areaMm` of the page (millimetres
// from its top left corner); empty when it finds none.
QStringList decode(const QImage& page, const QRectF& areaMm);
} // namespace BarcodeScan
