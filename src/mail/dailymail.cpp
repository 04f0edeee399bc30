/*
 * Mails each merchant his sales list and collects what became of it. sendDailyMails walks the
 * merchants in the order given, passes each to sendOne with the one SmtpSender of the run, and
 * reports the outcome to the observer before going on to the next. One merchant's failure does not
 * end the run.
 */
#include "mail/dailymail.h"
#include "data/emailcheck.h"
#include "mail/message.h"
#include "mail/smtpsender.h"

namespace {

void say(const MailRunObserver& o, const QString& text)
{
    if (o.status)
        o.status(text);
}

SmtpServer serverOf(const MailJob& job)
{
    const MailSettings& s = job.settings;
    // The password is trimmed just as startProblem tests it, so a password of blanks counts as
    // none and stray blanks around one are dropped.
    return SmtpServer{s.server(), s.portNumber(), s.security, s.cafile.trimmed(), s.login(), job.password.trimmed()};
}

MailOutcome sendOne(SmtpSender& sender, const MerchantDay& m, const MailJob& job, const MailRunObserver& o)
{
    // Starts as Sent, so a path that ends without a mail going out must set another kind.
    MailOutcome out{MailOutcome::Sent, m.id, m.name, {}};
    const QString to = m.email.trimmed();
    if (to.isEmpty()) {
        out.kind = MailOutcome::NoAddress;
        return out;
    }
    say(o, QStringLiteral("正在准备发送邮件，请稍候..."));
    if (!isValidEmail(to)) {
        out.kind = MailOutcome::BadAddress;
        return out;
    }
    const QString from = job.settings.id.trimmed();
    MailMessage msg{senderName(job.shopName), from, to, mailSubject(m.name), salesList(m.lines),
                    QDateTime::currentDateTime()};
    say(o, QStringLiteral("正在给") + m.name + QStringLiteral("发送邮件，请稍候... "));
    out.error = sender.send(from, to, composeMessage(msg));
    // An empty text from send means success; otherwise it is the reason shown to the user.
    if (out.error.isEmpty())
        say(o, QStringLiteral("给") + m.name + QStringLiteral("发送邮件成功!"));
    else
        out.kind = MailOutcome::Failed;
    return out;
}

} // namespace

QString senderName(const QString& shopName)
{
    return shopName.trimmed().isEmpty() ? QStringLiteral("格子铺信息") : shopName;
}

MailStartProblem startProblem(const MailJob& job)
{
    if (job.settings.id.trimmed().isEmpty())
        return MailStartProblem::NoMailbox;
    if (job.password.trimmed().isEmpty())
        return MailStartProblem::NoPassword;
    return MailStartProblem::None;
}

std::vector<MailOutcome> sendDailyMails(const std::vector<MerchantDay>& days, const MailJob& job,
                                        const MailRunObserver& observer)
{
    std::vector<MailOutcome> outcomes;
    if (days.empty())
        return outcomes;
    SmtpSender sender(serverOf(job));
    // Checked once for the whole run. When it fails, sendOne is never called, yet each merchant
    // still gets a Failed outcome, so the result keeps one entry per merchant, in order.
    const bool mailboxOk = isValidEmail(job.settings.id.trimmed()) && isHostName(job.settings.server());
    int counter = 1;
    for (const MerchantDay& m : days) {
        say(observer, QStringLiteral("正在处理第") + QString::number(counter++) + QStringLiteral("封"));
        MailOutcome out = mailboxOk ? sendOne(sender, m, job, observer)
                                    : MailOutcome{MailOutcome::Failed, m.id, m.name,
                                                  QStringLiteral("邮箱设置有误: 邮箱地址或邮箱服务器不合法")};
        if (observer.outcome)
            observer.outcome(out);
        say(observer, QString());
        outcomes.push_back(out);
    }
    return outcomes;
}
