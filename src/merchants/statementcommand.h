#pragma once
#include <QString>

// A merchant's statement without windows, for cron: written as a PDF file or
// mailed to the merchant. 0 when done, 1 when the PDF or the mail failed
// (the reason on standard error), 2 when the run cannot start: an unknown
// merchant, an impossible period, missing mail settings or password.
struct StatementRun {
    QString merchant; // number or name
    QString from;     // yyyy-MM-dd
    QString to;
    QString pdfFile;  // write the PDF here, or
    bool mail = false; // mail it to the merchant
};
int runStatementCommand(const StatementRun& run);
