#pragma once
#include "data/db.h"
#include <QDate>
#include <optional>

// Renting grids to merchants.
namespace HireRules {
// The statement of the vacant-grid list (one bound value: the vacant state).
QString vacantGridsSql();

struct MerchantInfo {
    qint64 id = 0;
    QString name;
    QString idCard;
};
std::optional<MerchantInfo> merchantByNumber(Db& db, qint64 id);
// The first merchant, by number, whose name is exactly `name`.
std::optional<MerchantInfo> merchantByName(Db& db, const QString& name);

struct Lease {
    qint64 grid = 0;
    qint64 merchant = 0;
    double rent = 0;    // rent payable for the whole lease
    bool paid = false;  // stored as "是" / "否"
    QDate entered;      // day the lease is entered
    QDate start;
    QDate end;
};

// A lease needs a start at least one day before its end.
bool validPeriod(const QDate& start, const QDate& end);

enum class LeaseResult { Stored, NoSuchGrid, GridRented, NoSuchMerchant };

// In one transaction: checks that the grid exists and is vacant and that the
// merchant exists, then writes the lease row and marks the grid rented. On a
// refusal nothing is written. Engine errors throw DbError.
LeaseResult rentGrid(Db& db, const Lease& lease);
}
