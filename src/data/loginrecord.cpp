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

void appendWeb(Db& db, const QString& merchantText, WebEvent event, const QDateTime& moment, const QString& address)
{
    db.exec(QStringLiteral("INSERT INTO log (\"用户名\", \"登录时间\", \"退出时间\", \"地址\") VALUES (?, ?, ?, ?)"),
            {webUserName(merchantText, event), moment, QVariant(), address.left(kAddressWidth)});
}

void endWeb(Db& db, const QString& merchantText, const QDateTime& loginTime, const QDateTime& logoutTime)
{
    db.exec(QStringLiteral("UPDATE log SET \"退出时间\" = ? WHERE \"用户名\" = ? AND \"登录时间\" = ?"
                           " AND \"退出时间\" IS NULL"),
            {logoutTime, webUserName(merchantText, WebEvent::Login), loginTime});
}

} // namespace LoginRecord
