#pragma once
#include "mail/daylines.h"
#include "mail/mailsettings.h"
#include <QString>
#include <functional>
#include <vector>

// What became of one merchant's mail.
struct MailOutcome {
    enum Kind { Sent, NoAddress, BadAddress, Failed };
    Kind kind = Sent;
    qint64 merchant = 0;
    QString name;
    QString error; // Failed: the transport's or the server's text
};

// Everything one run needs besides the merchants.
struct MailJob {
    MailSettings settings;
    QString password;
    QString shopName; // "corp" of printerset.ini; blank gives "格子铺信息"
};

// Tells the caller how the run goes: status texts as the main window shows
// them, and each merchant's outcome as soon as it is known.
struct MailRunObserver {
    std::function<void(const QString&)> status;
    std::function<void(const MailOutcome&)> outcome;
};

// The sender display name of the shop's mails.
QString senderName(const QString& shopName);

// Why the run cannot start with these settings and password: the Part of the
// message to show, or empty when it can.
enum class MailStartProblem { None, NoMailbox, NoPassword };
MailStartProblem startProblem(const MailJob& job);

// Sends each merchant of `days` his list over one connection of the run. The
// mailbox and every recipient pass the address check before anything is sent.
std::vector<MailOutcome> sendDailyMails(const std::vector<MerchantDay>& days, const MailJob& job,
                                        const MailRunObserver& observer = {});
