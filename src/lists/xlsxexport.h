#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class Dataset;

// Writes a dataset's rows, in the order it shows them, to an .xlsx file.
namespace Xlsx {

// What a sheet and a cell hold. Tests lower them to reach the limits.
struct Limits {
    int rowsPerSheet = 1048575; // data rows below the header
    int cellChars = 32767;      // characters of one text cell
};

// Called every few hundred rows with the rows written so far; false cancels.
using Progress = std::function<bool(int done, int total)>;

struct Result {
    bool written = false;
    bool cancelled = false;
    QString error; // why nothing was written (empty after a cancel)
    int cutCells = 0;
};

// A column of the file as a window shows it: the dataset's column `source`
// (-1: one the dataset lacks, left empty) under the window's title.
struct Column {
    int source = -1;
    QString title;
    bool money = false; // to the cent, 0 where the store has no amount, as the window shows it
};
using Columns = QList<Column>;

// Writes to a temporary name in the target's folder and renames it over
// `path` when complete, so a cancel or a failure leaves no file of its own
// and any old file as it was. Without `columns`, every column of the dataset
// under its own name.
Result write(const Dataset& data, const QString& path, const Progress& progress = {}, const Limits& limits = {},
             const Columns& columns = {});

// The name a window proposes: its subject and today's date, "格子(2024-05-06)".
QString proposedName(const QString& subject, const QDate& day = QDate::currentDate());

// The file the user chose, with ".xlsx" (a typed ".xls" becomes ".xlsx").
QString withXlsxSuffix(const QString& path);

} // namespace Xlsx
