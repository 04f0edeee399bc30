/*
 * Keeps one login record per process, built on first use, and matches account types exactly.
 */
#include "data/session.h"

Session& Session::current()
{
    static Session s;
    return s;
}

bool hasFullRights(const QString& userType) { return userType == QString::fromUtf8(AdminType); }

QDateTime nowToSecond()
{
    QDateTime t = QDateTime::currentDateTime();
    // Truncates, never rounds up: 10:15:30.987 becomes 10:15:30.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}
