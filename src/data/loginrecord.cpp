#include "data/loginrecord.h"

namespace LoginRecord {

namespace {
// The server's column holds 20 characters.
constexpr int kUserWidth = 20;
constexpr int kAddressWidth = 46;
} // namespace

void appendDesk(Db& db, const QString& userName, const QDateTime& loginTime, const QDateTime& logoutTime)
{
    db.exec(QStringLiteral("INSERT INTO log (\"用户名\", \"登录时间\", \"退出时间\") VALUES (?, ?, ?)"),
            {userName, loginTime, logoutTime});
}

QString webUserName(const QString& merchantText, WebEvent event)
{
    const QString suffix = event == WebEvent::Failed ? QStringLiteral(" 失败")
        : event == WebEvent::Locked                  ? QStringLiteral(" 锁定")
                                                     : QString();
    const QString prefix = QStringLiteral("网上查询 ");
    return prefix + merchantText.left(kUserWidth - prefix.size() - suffix.size()) + suffix;
}

QString appendWeb(Db& db, const QString& merchantText, WebEvent event, const QDateTime& moment, const QString& address)
{
    const QString insert = QStringLiteral("INSERT INTO log (\"用户名\", \"登录时间\", \"退出时间\", \"地址\") VALUES (?, ?, ?, ?)");
    const QVariantList values{webUserName(merchantText, event), moment, QVariant(), address.left(kAddressWidth)};
    if (db.engine() == Engine::Postgres)
        return db.query(insert + QStringLiteral(" RETURNING ctid::text"), values).value(0, 0).toString();
    db.exec(insert, values);
    return db.query(QStringLiteral("SELECT last_insert_rowid()")).value(0, 0).toString();
}

namespace {
// The engine's own address of a row. It stays while the row is neither
// changed nor moved by a rebuild of the table (a restore, a VACUUM), which
// is all a login needs between its start and its end.
QString rowAddress(const Db& db) { return db.engine() == Engine::Postgres ? QStringLiteral("ctid") : QStringLiteral("rowid"); }
QVariant boundAddress(const Db& db, const QString& row)
{
    return db.engine() == Engine::Postgres ? QVariant(row) : QVariant(row.toLongLong());
}
} // namespace

void endWeb(Db& db, const QString& merchantText, const QDateTime& loginTime, const QString& row,
            const QDateTime& logoutTime)
{
    const QString open = QStringLiteral("\"用户名\" = ? AND \"登录时间\" = ? AND \"退出时间\" IS NULL");
    const QVariantList login{webUserName(merchantText, WebEvent::Login), loginTime};
    const QString address = rowAddress(db);
    if (!row.isEmpty()) {
        const QString at = db.engine() == Engine::Postgres ? QStringLiteral("CAST(? AS tid)") : QStringLiteral("?");
        db.exec(QStringLiteral("UPDATE log SET \"退出时间\" = ? WHERE %1 = %2 AND ").arg(address, at) + open,
                QVariantList{logoutTime, boundAddress(db, row)} + login);
        if (db.changedRows() > 0)
            return;
    }
    // The row was moved or its address never read: one open row of that
    // login, since logins of one merchant in one second look alike.
    db.exec(QStringLiteral("UPDATE log SET \"退出时间\" = ? WHERE %1 = (SELECT %1 FROM log WHERE ").arg(address) + open
                + QStringLiteral(" LIMIT 1)"),
            QVariantList{logoutTime} + login);
}

} // namespace LoginRecord
