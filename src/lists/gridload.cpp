/*
 * Opens datasets for windows and turns a DbError into a message and a false return, so callers
 * need no try block for it.
 */
#include "lists/gridload.h"
#include "data/dataset.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"

namespace {
void showFailure(const DbError& e, const QString& failure)
{
    if (failure.isEmpty())
        Dialogs::get().engineError(e.text());
    else
        Dialogs::get().info(failure);
}
} // namespace

bool openWithMessage(Dataset& data, Db& db, const QString& sql, const QVariantList& params, const QString& failure)
{
    // The new statement stays set after a failure; ConditionStrip::open() puts the old one back
    // instead.
    data.setSql(sql, params);
    try {
        data.open(db);
        return true;
    } catch (const DbError& e) {
        showFailure(e, failure);
        return false;
    }
}

bool loadGrid(ResultGrid* grid, Db& db, const QString& sql, const QVariantList& params, const QString& failure)
{
    Dataset& data = grid->dataset();
    data.setSql(sql, params);
    try {
        data.open(db);
    } catch (const DbError& e) {
        grid->refresh();
        showFailure(e, failure);
        return false;
    }
    grid->refresh();
    return true;
}

QString cellText(const ResultGrid* grid, int row, const QString& column)
{
    const Dataset& d = grid->dataset();
    const int c = d.rows().columnIndex(column);
    // The range tests come first because rowAt() turns the shown row into the result's own row.
    return c < 0 || row < 0 || row >= d.rowCount() ? QString() : d.rows().displayText(d.rowAt(row), c);
}
