#pragma once
#include "mail/daylines.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>

// One mail as it goes to the server: RFC 5322 headers, the display name and
// subject as RFC 2047 UTF-8 encoded words, the body text/plain UTF-8 in base64.
// A file sent along with the text, e.g. a statement as PDF. The name is
// plain ASCII, so it needs no encoding in the headers.
struct MailAttachment {
    QString fileName;
    QByteArray contentType; // "application/pdf"
    QByteArray data;
};

struct MailMessage {
    QString fromName;
    QString fromAddress;
    QString toAddress;
    QString subject;
    QString body; // lines end with "\r\n"
    QDateTime date;
    // With attachments the message is multipart/mixed: the text first.
    QList<MailAttachment> attachments = {};
};

QByteArray composeMessage(const MailMessage& m);

// The text as encoded words joined by a folding line break, each line within
// 76 characters when the first already holds `used` (the header's name and
// ": "); a word never ends inside a character.
QByteArray encodedWords(const QString& text, int used = 0);

// Line breaks and other control characters become blanks, so a name cannot
// start a header or body line of its own.
QString withoutControls(QString text);

// A quantity in its shortest decimal form: "2", "0.5", never an exponent.
QString quantityText(double value);

// The merchant's sales list: a title line, then grid, goods name and quantity
// per line, each value preceded by one blank.
QString salesList(const std::vector<SaleLine>& lines);

// "<merchant>: 您的商品销售记录"
QString mailSubject(const QString& merchant);
