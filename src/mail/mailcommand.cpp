#include "mail/mailcommand.h"
#include "data/printersettings.h"
#include "data/storeconfig.h"
#include "mail/dailymail.h"
#include "mail/mailpassword.h"
#include <cstdio>

namespace {
void line(FILE* f, const QString& s)
{
    std::fputs(s.toUtf8().constData(), f);
    std::fputc('\n', f);
}

int cannotStart(const QString& why)
{
    line(stderr, why);
    return 2;
}

QString failureText(const MailOutcome& o)
{
    switch (o.kind) {
    case MailOutcome::NoAddress:
        return o.name + QStringLiteral("没有留下邮箱地址,请索取！");
    case MailOutcome::BadAddress:
        return QStringLiteral("收件人") + o.name + QStringLiteral("邮箱地址有误，请确认！");
    default:
        return QStringLiteral("给") + o.name + QStringLiteral("发送邮件失败! ") + o.error;
    }
}
} // namespace

int runDailyMailCommand(const QString& dateText)
{
    const QDate day = dateText.isEmpty() ? QDate::currentDate()
                                         : QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return cannotStart(QStringLiteral("日期无效: %1 (格式 yyyy-MM-dd)").arg(dateText));
    MailJob job;
    job.settings = MailSettings::read();
    job.shopName = PrinterSettings::read().corp;
    if (job.settings.id.trimmed().isEmpty())
        return cannotStart(QStringLiteral("请设置您的邮箱,然后重新发送邮件！"));
    const MailPassword::Found pw = MailPassword::read(job.settings);
    if (!pw.error.isEmpty())
        return cannotStart(pw.error);
    job.password = pw.password;
    if (startProblem(job) != MailStartProblem::None)
        return cannotStart(QStringLiteral("请设置您的邮箱登录密码,然后重新发送邮件！"));

    std::vector<MerchantDay> days;
    try {
        auto db = openStore(StoreConfig::load());
        days = loadDay(*db, day);
    } catch (const DbError& e) {
        return cannotStart(e.text());
    }
    int sent = 0;
    for (const MailOutcome& o : sendDailyMails(days, job)) {
        if (o.kind == MailOutcome::Sent) {
            ++sent;
            line(stdout, QStringLiteral("给") + o.name + QStringLiteral("发送邮件成功!"));
        } else {
            line(stderr, failureText(o));
        }
    }
    line(stdout, QStringLiteral("邮件发送完毕,一共处理了%1封邮件！ 发送成功%2封。").arg(days.size()).arg(sent));
    return sent == int(days.size()) ? 0 : 1;
}
