#pragma once
#include "data/db.h"
#include <QDate>
#include <QStringList>

// A small store of leases for the lease rules and windows.
namespace LeaseFixture {
inline const QDate kStart(2026, 1, 1);
inline const QDate kEnd(2026, 3, 31);

// Merchant 3 leases 1001 (paid, rent 600) and 1002 (unpaid); merchant 7 leases
// 1003 (paid, no goods). 2999 and 3000 are vacant, 1004 rented to nobody here.
// Goods 1001003 and 1001007 of 1001 with links, owner and sale lines; 1002001.
void fill(Db& db);
// The rows of a statement, cells joined by "|".
QStringList rows(Db& db, const QString& sql);
// Every row the lease rules may touch, in a fixed order.
QStringList everything(Db& db);
// The engine refuses the rows `when` names of `event` on `table`.
void refuse(Db& db, const QString& event, const QString& table, const QString& when);
}
