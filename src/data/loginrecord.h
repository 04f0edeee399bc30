#pragma once
#include "data/db.h"
#include <QDateTime>

// Writing the login log (table log): the desk's logins, and the logins and
// failed tries on the merchants' web pages with the address they came from.
namespace LoginRecord {

// A login at the desk, written when it ends.
void appendDesk(Db& db, const QString& userName, const QDateTime& loginTime, const QDateTime& logoutTime);

// What happened on the web pages, as the log's user name shows it.
enum class WebEvent { Login, Failed, Locked };
// "网上查询 00007", "网上查询 00007 失败", "网上查询 00007 锁定"; a number
// that names no merchant is shown as typed, cut to what the column holds.
QString webUserName(const QString& merchantText, WebEvent event);
// A row for a web login or failure at `moment` from `address`; a login's
// logout time is filled in when it ends. Returns the row's address for endWeb.
QString appendWeb(Db& db, const QString& merchantText, WebEvent event, const QDateTime& moment, const QString& address);
// The end of a web login that began at loginTime, written into that login's
// own row (`row` as appendWeb gave it): other logins of the same merchant in
// the same second keep theirs open.
void endWeb(Db& db, const QString& merchantText, const QDateTime& loginTime, const QString& row,
            const QDateTime& logoutTime);

} // namespace LoginRecord
