#pragma once
#include <QDate>
#include <QString>
#include <functional>

class Db;

// What the main window lends the daily sales mail: its status panel and the
// mailbox settings window.
struct DailyMailHooks {
    std::function<void(const QString&)> status;
    std::function<void()> openSettings; // shown modally when a setting is missing
};

// The daily sales mail as the main window runs it: the day's lines are read
// here, the mails go out on a worker thread while the caller's windows keep
// painting, and each merchant's trouble is shown as it comes, the run
// waiting meanwhile. Ends with the count. The caller keeps a second run
// from starting while this one goes.
void runDailyMail(Db& db, const QDate& day, const DailyMailHooks& hooks);

// The closing message: the count of merchants with sales, how many mails
// went out and who got none.
QString dailyMailSummary(int processed, int sent, const QStringList& notSent);
