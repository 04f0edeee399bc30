#pragma once
#include <QDate>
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

// Writes to a temporary name in the target's folder and renames it over
// `path` when complete, so a cancel or a failure leaves no file of its own
// and any old file as it was.
Result write(const Dataset& data, const QString& path, const Progress& progress = {}, const Limits& limits = {});

// The name a window proposes: its subject and today's date, "格子(2024-05-06)".
QString proposedName(const QString& subject, const QDate& day = QDate::currentDate());

// The file the user chose, with ".xlsx" (a typed ".xls" becomes ".xlsx").
QString withXlsxSuffix(const QString& path);

} // namespace Xlsx
