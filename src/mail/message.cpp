/*
 * Builds the complete bytes of a mail and the texts that go into it. composeMessage writes the
 * common headers, then either a single base64 text body or, when there are attachments, the output
 * of multipart. Names and subjects pass through withoutControls before encodedWords turns them
 * into header-ready ASCII. salesList and mailSubject produce the readable text for a merchant and
 * know nothing of the mail format.
 */
#include "mail/message.h"
#include <QRandomGenerator>
#include <algorithm>
#include <charconv>

namespace {
// Bytes of UTF-8 in one encoded word whose line already holds `used`
// characters: a word stays within 75 and its line within 76; the word's
// frame "=?UTF-8?B?" "?=" takes 12.
int wordBytes(int used)
{
    // Dividing first keeps whole base64 groups of 4 characters for 3 bytes. With 9 used, min(63,
    // 55) / 4 is 13 groups, so 39 bytes, and the line takes 9 + 12 + 52 = 73 characters.
    return std::min(75 - 12, 76 - used - 12) / 4 * 3;
}

QByteArray encodedWord(const QByteArray& utf8)
{
    return "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

QByteArray header(const char* name, const QByteArray& value)
{
    return QByteArray(name) + ": " + value + "\r\n";
}

QByteArray wrappedBase64(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // The last line gets its line break too, so multipart can put a boundary directly after it.
    // Empty data gives no line at all.
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

QByteArray messageId(const QString& from)
{
    const qsizetype at = from.indexOf(QLatin1Char('@'));
    const QByteArray domain = at < 0 ? QByteArray("localhost") : from.mid(at + 1).toLatin1();
    const quint64 r = QRandomGenerator::system()->generate64();
    return "<" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "." + QByteArray::number(r, 16) + "@"
           + domain + ">";
}
// The text part and the attachments, each in base64, between boundaries
// that base64 can never produce ("=" only ends it, "_" is not in it).
QByteArray multipart(const MailMessage& m)
{
    const QByteArray boundary = "=_part_" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    // The extra line break ends the message's own headers, so composeMessage has to add this block
    // after all the others.
    QByteArray out = header("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"") + "\r\n";
    out += "--" + boundary + "\r\n" + header("Content-Type", "text/plain; charset=UTF-8")
           + header("Content-Transfer-Encoding", "base64") + "\r\n" + wrappedBase64(m.body.toUtf8());
    for (const MailAttachment& a : m.attachments) {
        // The name stands between double quotes in both headers, so a quote inside it would end it
        // early.
        const QByteArray name = withoutControls(a.fileName).toLatin1().replace('"', '_');
        out += "--" + boundary + "\r\n" + header("Content-Type", a.contentType + "; name=\"" + name + "\"")
               + header("Content-Disposition", "attachment; filename=\"" + name + "\"")
               + header("Content-Transfer-Encoding", "base64") + "\r\n" + wrappedBase64(a.data);
    }
    return out + "--" + boundary + "--\r\n";
}
} // namespace

QByteArray encodedWords(const QString& text, int used)
{
    QList<QByteArray> words;
    int limit = wordBytes(used);
    QByteArray current;
    // Whole code points, not UTF-16 units, so a surrogate pair is never split between two words.
    const QList<uint> points = text.toUcs4();
    for (const uint cp : points) {
        const QByteArray ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1).toUtf8();
        // Chinese characters take 3 bytes each, so a subject (9 used, limit 39) gets 13 of them in
        // its first word and 15 in each later one.
        if (current.size() + ch.size() > limit) {
            words.append(encodedWord(current));
            current.clear();
            limit = wordBytes(1); // a folded line starts with one blank
        }
        current += ch;
    }
    // Flushes the last word; empty text still yields one empty word.
    if (!current.isEmpty() || words.isEmpty())
        words.append(encodedWord(current));
    return words.join("\r\n ");
}

QString withoutControls(QString text)
{
    // Each character is replaced in place, so "\r\n" becomes two blanks. The line and paragraph
    // separators have Unicode categories of their own and need naming.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

QString quantityText(double value)
{
    // Fifteen significant digits drop the noise of binary fractions (0.1 + 0.2);
    // the shortest fixed form of that value then has no exponent.
    const double rounded = QString::number(value, 'g', 15).toDouble();
    // Fixed notation needs 309 digits for the largest double and well over 300 characters for the
    // smallest; both fit.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
    QString s = QString::fromLatin1(buf, r.ptr - buf);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString salesList(const std::vector<SaleLine>& lines)
{
    QString text = QStringLiteral(" 铺位编号 商品名称 数量\r\n");
    for (const SaleLine& l : lines)
        text += QLatin1Char(' ') + QString::number(l.grid) + QLatin1Char(' ') + withoutControls(l.goods)
                + QLatin1Char(' ') + quantityText(l.amount) + QStringLiteral("\r\n");
    return text;
}

QString mailSubject(const QString& merchant)
{
    return merchant + QStringLiteral(": 您的商品销售记录");
}

QByteArray composeMessage(const MailMessage& m)
{
    QByteArray out;
    out += header("Date", m.date.toString(Qt::RFC2822Date).toLatin1());
    // The 6 is the length of "From: ", as the 9 below is that of "Subject: ".
    out += header("From", encodedWords(withoutControls(m.fromName), 6) + " <" + m.fromAddress.toLatin1() + ">");
    out += header("To", "<" + m.toAddress.toLatin1() + ">");
    out += header("Subject", encodedWords(withoutControls(m.subject), 9));
    out += header("Message-ID", messageId(m.fromAddress));
    out += header("MIME-Version", "1.0");
    if (!m.attachments.isEmpty())
        return out + multipart(m);
    out += header("Content-Type", "text/plain; charset=UTF-8");
    out += header("Content-Transfer-Encoding", "base64");
    // The blank line that separates headers from body.
    out += "\r\n";
    out += wrappedBase64(m.body.toUtf8());
    return out;
}
