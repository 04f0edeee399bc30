/*
 * Builds the listing and the deletions of the login log. listing() and deleteListed() share
 * where(), so one Filter selects by the same condition for both, with its params bound to the
 * statement.
 */
#include "app/loginlog.h"
#include "data/dataset.h"

namespace {
const QString kBase = QStringLiteral("SELECT * FROM log");

QString where(const LoginLog::Filter& f)
{
    return f.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + f.where;
}
}

LoginLog::Filter& LoginLog::current()
{
    static Filter f;
    return f;
}

QString LoginLog::listing(const Filter& f) { return kBase + where(f); }

void LoginLog::list(Db& db, Dataset& data, const Filter& f)
{
    data.setSql(listing(f), f.params);
    data.open(db);
}

qint64 LoginLog::deleteRow(Db& db, const QString& user, const QDateTime& login)
{
    // Moments are stored to the second: the shown time names the stored one.
    const QDateTime second = login.addMSecs(-login.time().msec());
    db.exec(QStringLiteral("DELETE FROM log WHERE \"用户名\" = ? AND \"登录时间\" = ?"), {user, second});
    return db.changedRows();
}

qint64 LoginLog::deleteListed(Db& db, const Filter& f)
{
    // An empty condition adds no WHERE, so this empties the whole table.
    db.exec(QStringLiteral("DELETE FROM log") + where(f), f.params);
    return db.changedRows();
}
