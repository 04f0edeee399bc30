#pragma once
#include "data/db.h"
#include <QList>

// The shop's grid layout: areas 1 to 26, each with up to 999 grids numbered
// area * 1000 + sequence (area 1: 1001, 1002, ...; area 12: 12001, ...).
namespace GridRules {
constexpr int kMaxAreas = 26;
constexpr int kMaxGridsPerArea = 999;

bool validAreaCount(int areas);
// More than 999 grids would run into the next area's numbers.
bool validGridCount(int grids);

// The numbers of an area's grids, in order; none for a count of 0 or less.
QList<int> areaGridNumbers(int area, int count);

// Empties the business tables (sales lines, goods, merchants, leases, grids)
// in one transaction. Users, the login log, restock records, assistants and
// the receipt tables keep their rows.
void wipeBusinessTables(Db& db);

// Writes an area's grids, all vacant and at the area's monthly rent, in one
// transaction: either the whole area is stored or nothing of it. Throws
// std::invalid_argument for a count above 999 and DbError on engine errors.
void writeArea(Db& db, int area, int count, double price);
}
