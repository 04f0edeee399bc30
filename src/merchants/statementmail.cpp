/*
 * Builds the subject, text and attachment name of a statement's mail and sends it. mail() checks
 * the merchant's address, then the shop's address and server name, before it sets up the sender;
 * the other functions supply the parts of the message.
 */
#include "merchants/statementmail.h"
#include "data/emailcheck.h"
#include "data/identifiers.h"
#include "mail/message.h"
#include "mail/smtpsender.h"

namespace Statement {

QString mailSubject(const QString& shopName, const Sheet& s)
{
    return senderName(shopName) + QStringLiteral(": 商家对账单 ") + periodText(s.from, s.to);
}

// The sales total covers the period, but the settled and unsettled sums are the counters of the
// grids he holds now, whatever the period, so the three need not add up.
QString mailBody(const QString& shopName, const Sheet& s)
{
    return s.name + QStringLiteral(", 您好:\r\n\r\n附件是您在") + senderName(shopName) + QStringLiteral("的对账单, 期间 ")
           + periodText(s.from, s.to) + QStringLiteral("。\r\n销售总额 ") + s.amount.text()
           + QStringLiteral(" 元, 已结帐款 ") + s.settled.text() + QStringLiteral(" 元, 未结帐款 ")
           + s.unsettled.text() + QStringLiteral(" 元。\r\n");
}

QString pdfName(const Sheet& s)
{
    return QStringLiteral("statement-%1-%2-%3.pdf")
        .arg(Ids::merchantText(s.merchant), s.from.toString(QStringLiteral("yyyyMMdd")),
             s.to.toString(QStringLiteral("yyyyMMdd")));
}

MailOutcome mail(const Sheet& s, const QByteArray& pdf, const MailJob& job)
{
    // Starts as Sent; a failed check below, or an error text from the sender, changes the kind.
    MailOutcome out{MailOutcome::Sent, s.merchant, s.name, {}};
    const QString to = s.email.trimmed();
    const QString from = job.settings.id.trimmed();
    if (to.isEmpty()) {
        out.kind = MailOutcome::NoAddress;
        return out;
    }
    if (!isValidEmail(to)) {
        out.kind = MailOutcome::BadAddress;
        return out;
    }
    // A mistake in the shop's own settings counts as Failed, since BadAddress speaks of the
    // merchant's address.
    if (!isValidEmail(from) || !isHostName(job.settings.server())) {
        out.kind = MailOutcome::Failed;
        out.error = QStringLiteral("邮箱设置有误: 邮箱地址或邮箱服务器不合法");
        return out;
    }
    const MailSettings& set = job.settings;
    SmtpSender sender(SmtpServer{set.server(), set.portNumber(), set.security, set.cafile.trimmed(), set.login(),
                                 job.password.trimmed()});
    MailMessage msg{senderName(job.shopName), from, to, mailSubject(job.shopName, s), mailBody(job.shopName, s),
                    QDateTime::currentDateTime(), {{pdfName(s), "application/pdf", pdf}}};
    // An empty text from send() means that the mail went out.
    out.error = sender.send(from, to, composeMessage(msg));
    if (!out.error.isEmpty())
        out.kind = MailOutcome::Failed;
    return out;
}

} // namespace Statement
