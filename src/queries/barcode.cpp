/*
 * Has Zint lay out the text as a Code 128 symbol in memory and copies its rectangles into plain
 * numbers the caller can paint at its own size. Every failure on the way returns the still empty
 * result.
 */
#include "queries/barcode.h"
#include <zint.h>
#include <memory>

namespace Barcode {

Bars code128(const QString& text)
{
    Bars out;
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol)
        return out;
    symbol->symbology = BARCODE_CODE128B;
    symbol->show_hrt = 0; // the digits are drawn by the label, in its own font
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return out; // set B holds printable ASCII only
    const QByteArray data = text.toLatin1();
    // Zint reports warnings with codes below ZINT_ERROR, so only real errors give up here.
    if (text.isEmpty() || ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                          int(data.size())) >= ZINT_ERROR
        || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        return out;
    const zint_vector& v = *symbol->vector;
    // Dividing by this turns x and width into modules; y and height become fractions of the
    // symbol's height.
    const double perModule = v.width / symbol->width; // vector units
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next)
        out.bars.emplace_back(r->x / perModule, r->y / v.height, r->width / perModule, r->height / v.height);
    out.modules = symbol->width;
    return out;
}

} // namespace Barcode
