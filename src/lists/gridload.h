#pragma once
#include <QString>
#include <QVariantList>

class Db;
class Dataset;
class ResultGrid;

// Opening a shared dataset from a window and reading a grid's cells, with
// the window's messages on an engine error: `failure` when given, otherwise
// the engine's own text.

// Runs sql into the dataset; false after the message when it cannot.
bool openWithMessage(Dataset& data, Db& db, const QString& sql, const QVariantList& params = {},
                     const QString& failure = {});

// Runs sql into the grid's dataset and shows what it holds, emptied after a
// failure (the grid is refreshed before the message); false on failure.
bool loadGrid(ResultGrid* grid, Db& db, const QString& sql, const QVariantList& params = {},
              const QString& failure = {});

// The text of a column in a shown row (in the grid's order); empty when the
// row or the column is not there.
QString cellText(const ResultGrid* grid, int row, const QString& column);
