#pragma once
#include "mail/dailymail.h"
#include "merchants/statement.h"

// Mailing a statement to its merchant as a PDF attachment, over the daily
// mail's transport: the same settings, TLS and password (fillMailJob), and
// its texts for the outcome (outcomeText).
namespace Statement {

// "<shop>: 商家对账单 <period>"
QString mailSubject(const QString& shopName, const Sheet& s);
QString mailBody(const QString& shopName, const Sheet& s);
// The attachment's name: "statement-00003-20260101-20260131.pdf".
QString pdfName(const Sheet& s);

// Sends the statement's PDF to the merchant's address. NoAddress and
// BadAddress before anything is sent; Failed with the transport's text.
MailOutcome mail(const Sheet& s, const QByteArray& pdf, const MailJob& job);

} // namespace Statement
