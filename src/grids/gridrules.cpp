/*
 * Checks the size of the grid layout, empties the business tables and writes the grids of an area.
 * Each write commits only at its end, so an engine error on the way keeps the earlier state.
 */
#include "grids/gridrules.h"
#include "data/gridstate.h"
#include "data/identifiers.h"
#include <stdexcept>

bool GridRules::validAreaCount(int areas) { return areas >= 1 && areas <= kMaxAreas; }

// Only the upper limit is checked; a count of 0 or less passes and yields no numbers.
bool GridRules::validGridCount(int grids) { return grids <= kMaxGridsPerArea; }

QList<int> GridRules::areaGridNumbers(int area, int count)
{
    QList<int> numbers;
    for (int k = 1; k <= count; ++k)
        numbers.append(Ids::gridNumber(area, k));
    return numbers;
}

void GridRules::wipeBusinessTables(Db& db)
{
    // Sales lines and goods first, the grids they hang on last.
    static const char* tables[] = {"list", "list_history", "gm", "ss", "hire", "merchandise", "client", "grid"};
    Transaction t(db);
    for (const char* table : tables)
        db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    t.commit();
}

void GridRules::writeArea(Db& db, int area, int count, double price)
{
    // Checked before the transaction starts, so an oversized count throws without touching the
    // table.
    if (!validGridCount(count))
        throw std::invalid_argument("an area holds at most 999 grids");
    const QString vacant = GridState::vacant();
    Transaction t(db);
    for (const int id : areaGridNumbers(area, count))
        db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (?, ?, ?, ?, ?)"),
                {id, area, price, vacant, QStringLiteral("")});
    t.commit();
}
