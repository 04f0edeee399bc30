/*
 * Runs the daily mail from the command line and turns its result into an exit code. The date, the
 * mailbox settings and the password are checked before the store is opened, and the day's lines
 * are read before any mail goes out, so code 2 means that nothing was sent.
 */
#include "mail/mailcommand.h"
#include "data/console.h"
#include "data/storeconfig.h"
#include "mail/dailymail.h"
#include "mail/mailjob.h"
#include "mail/mailpassword.h"

namespace {
int cannotStart(const QString& why)
{
    Console::line(stderr, why);
    return 2;
}

// A timer that runs while nobody is logged in (loginctl enable-linger) finds
// the desktop keyring locked: such a run reads the password from a file.
QString unattendedHint()
{
    return QStringLiteral("无人登录时 (例如由定时器在 loginctl enable-linger 之后运行), 桌面密钥环是锁定的: "
                          "请把邮箱密码写入程序文件夹以外、只有本用户可读写的文件 (chmod 600), "
                          "并用环境变量 %1 指向它。")
        .arg(QString::fromLatin1(MailPassword::FileVariable));
}
} // namespace

int runDailyMailCommand(const QString& dateText)
{
    const QDate day = dateText.isEmpty() ? QDate::currentDate()
                                         : QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return cannotStart(QStringLiteral("日期无效: %1 (格式 yyyy-MM-dd)").arg(dateText));
    MailJob job;
    const MailJobCheck check = fillMailJob(job);
    // The hint is added only when the password is what is missing and no password file is named. A
    // missing mailbox makes startProblem answer NoMailbox first, so it gets the plain message
    // below.
    if (!check.problem.isEmpty() && startProblem(job) == MailStartProblem::NoPassword
        && qEnvironmentVariableIsEmpty(MailPassword::FileVariable))
        return cannotStart(check.problem + QLatin1Char('\n') + unattendedHint());
    if (!check.problem.isEmpty())
        return cannotStart(check.problem);

    std::vector<MerchantDay> days;
    try {
        auto db = openStore(StoreConfig::load());
        days = loadDay(*db, day);
    } catch (const DbError& e) {
        return cannotStart(e.text());
    }
    int sent = 0;
    // The whole run ends before the loop body starts, so the lines appear together afterwards, not
    // as each mail goes out.
    for (const MailOutcome& o : sendDailyMails(days, job)) {
        if (o.kind == MailOutcome::Sent)
            ++sent;
        Console::line(o.kind == MailOutcome::Sent ? stdout : stderr, outcomeText(o));
    }
    Console::line(stdout, QStringLiteral("邮件发送完毕,一共处理了%1封邮件！ 发送成功%2封。").arg(days.size()).arg(sent));
    return sent == int(days.size()) ? 0 : 1;
}
