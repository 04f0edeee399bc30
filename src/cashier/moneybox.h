#pragma once
#include <QList>
#include <QString>

class QLineEdit;

// The boxes a cashier types money into (收款, 组合's amounts).
namespace MoneyBox {

// Money is taken to the cent as counted: a digit that would give the box a
// third decimal is refused as it is typed, with a message naming the box by
// `label`, rather than rounded away or left out of a sum later.
void keepToCents(QLineEdit* box, const QString& label);

// A barcode scanner types a goods number and Enter like a keyboard: read
// into a money box, it is no amount. The goods numbers `text` may end with,
// longest first (a scan typed after an amount follows its digits): runs of
// at least seven digits, the shortest goods number, not starting with 0.
// Empty when `text` is not all digits or too short to hold one.
QList<qint64> scannedNumbers(const QString& text);

} // namespace MoneyBox
