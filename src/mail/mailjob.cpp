/*
 * Gathers the settings a mail run needs, stopping at the first one missing, and words each
 * merchant's outcome as a single line.
 */
#include "mail/mailjob.h"
#include "data/printersettings.h"
#include "mail/mailpassword.h"

MailJobCheck fillMailJob(MailJob& job)
{
    job.settings = MailSettings::read();
    job.shopName = PrinterSettings::read().corp;
    if (job.settings.id.trimmed().isEmpty())
        return {QStringLiteral("请设置您的邮箱,然后重新发送邮件！"), true};
    const MailPassword::Found pw = MailPassword::read(job.settings);
    // Not marked as a missing setting, so the main window shows the message without opening the
    // settings window.
    if (!pw.error.isEmpty())
        return {pw.error, false};
    job.password = pw.password;
    // The mailbox was checked above, so only a blank password can be reported here; the job must
    // hold the password before this call.
    if (startProblem(job) != MailStartProblem::None)
        return {QStringLiteral("请设置您的邮箱登录密码,然后重新发送邮件！"), true};
    return {};
}

QString outcomeText(const MailOutcome& o)
{
    switch (o.kind) {
    case MailOutcome::Sent:
        return QStringLiteral("给") + o.name + QStringLiteral("发送邮件成功!");
    case MailOutcome::NoAddress:
        return o.name + QStringLiteral("没有留下邮箱地址,请索取！");
    case MailOutcome::BadAddress:
        return QStringLiteral("收件人") + o.name + QStringLiteral("邮箱地址有误，请确认！");
    default:
        return QStringLiteral("给") + o.name + QStringLiteral("发送邮件失败! ") + o.error;
    }
}
