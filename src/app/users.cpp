/*
 * Reads and changes the login accounts through SQL on the database passed in, keeping nothing
 * itself. find and checkLogin share one case-insensitive lookup and return the stored spelling,
 * which remove and setPassword need because they match it exactly.
 */
#include "app/users.h"
#include "data/loginrecord.h"
#include "data/passwordhash.h"

namespace Users {

QStringList names(Db& db)
{
    const ResultSet rs = db.query(QStringLiteral("SELECT username FROM users"));
    QStringList list;
    for (int r = 0; r < rs.rowCount(); ++r)
        list << rs.text(r, QStringLiteral("username"));
    return list;
}

namespace {
ResultSet lookup(Db& db, const QString& name)
{
    // Both sides are lowered by the engine, so anna finds a stored Anna.
    return db.query(QStringLiteral("SELECT username, password, \"用户类型\" FROM users "
                                   "WHERE lower(username) = lower(?)"),
                    {name});
}
}

std::optional<Account> find(Db& db, const QString& name)
{
    const ResultSet rs = lookup(db, name);
    if (rs.isEmpty())
        return std::nullopt;
    return Account{rs.text(0, QStringLiteral("username")), rs.text(0, QStringLiteral("用户类型"))};
}

std::optional<Account> checkLogin(Db& db, const QString& name, const QString& password)
{
    const ResultSet rs = lookup(db, name);
    // The emptiness test must come first, since there is no row 0 to read for an unknown name.
    if (rs.isEmpty() || !passwordMatches(password, rs.text(0, QStringLiteral("password"))))
        return std::nullopt;
    return Account{rs.text(0, QStringLiteral("username")), rs.text(0, QStringLiteral("用户类型"))};
}

void add(Db& db, const QString& name, const QString& password, const QString& type)
{
    db.exec(QStringLiteral("INSERT INTO users (username, password, \"用户类型\") VALUES (?, ?, ?)"),
            {name, passwordDigest(password), type});
}

void remove(Db& db, const QString& storedName)
{
    db.exec(QStringLiteral("DELETE FROM users WHERE username = ?"), {storedName});
}

void setPassword(Db& db, const QString& storedName, const QString& password)
{
    // The digest is written, not the password itself; a name that matches no row changes nothing
    // and is not reported here.
    db.exec(QStringLiteral("UPDATE users SET password = ? WHERE username = ?"),
            {passwordDigest(password), storedName});
}

void appendLoginLog(Db& db, const QString& userName, const QDateTime& loginTime, const QDateTime& logoutTime)
{
    LoginRecord::appendDesk(db, userName, loginTime, logoutTime);
}

} // namespace Users
