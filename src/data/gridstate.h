#pragma once
#include <QString>

// A grid's state as the grid table stores it: rented while a lease holds it.
namespace GridState {
inline QString vacant() { return QStringLiteral("未租"); }
inline QString rented() { return QStringLiteral("已租"); }
}
