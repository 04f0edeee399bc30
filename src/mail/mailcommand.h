#pragma once
#include <QString>

// The daily sales mail without windows, for cron: one line per merchant
// (sent on standard output, failures on standard error with the reason),
// then the count. 0 when every merchant with sales got his mail (or none had
// sales), 1 when any did not, 2 when the run cannot start.
int runDailyMailCommand(const QString& dateText);
