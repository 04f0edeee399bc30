#pragma once
#include "data/resultset.h"
#include "merchants/statement.h"
#include "lists/report.h"

// The statement as rows (grid, report, export) and as a printed report.
namespace Statement {

inline const QString kLayout = QStringLiteral("TForm_statementrep");
inline const QString kDataset = QStringLiteral("ADOQuery_statement");

// "本期没有销售记录": what a statement without sales says.
QString noSalesText();

// Every sale line of each grid, then the grid's subtotal row ("铺位小计");
// the last row holds the overall totals ("总计"). Money as text with two
// decimals, so the rows show the cents the totals were summed from.
ResultSet rows(const Sheet& s);

// The run-time values of the statement's layout.
ReportValues values(const Sheet& s);
// One lease a line: grid, period and rent.
QString leasesText(const Sheet& s);

// Lays the statement out over `rows` (which must outlive the Report).
Report report(const Sheet& s, const ResultSet& rows);

// Writes the statement as a PDF file through the report output service.
bool writePdf(const Sheet& s, const QString& fileName, QString* error);
// The statement's PDF itself, for a mail; empty with *error on failure.
QByteArray pdfData(const Sheet& s, QString* error);

} // namespace Statement
