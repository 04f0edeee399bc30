/*
 * Reads and writes single values of an INI file. Each call loads the whole file into lines, finds
 * the section and key without regard to case, and keeps nothing between calls. Writing puts the
 * changed lines back as UTF-8 with plain newlines, whatever the file held before.
 */
#include "data/inifile.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

namespace {
// Files of older installations are GBK: bytes that are no UTF-8 are read so.
QString decode(const QByteArray& bytes)
{
    // Stateless makes a character cut off at the end of the bytes count as an error too, instead
    // of being held for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.isValid() ? gbk(bytes) : text;
}

QStringList readLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = decode(f.readAll());
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The final newline leaves an empty last entry; dropping it keeps write(), which adds a
    // newline, from growing the file each time.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The section a line opens, or a null text when it opens none.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool isKey(const QString& line, const QString& key)
{
    const int eq = line.indexOf(QLatin1Char('='));
    // The whole text before the first "=" must be the key, so a line ";port=1" does not match
    // "port".
    return eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}

QString IniFile::read(const QString& file, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : readLines(file)) {
        const QString s = sectionOf(line);
        if (!s.isNull())
            inSection = same(s, section);
        else if (inSection && isKey(line, key))
            return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return {};
}

bool IniFile::write(const QString& file, const QString& section, const QString& key, const QString& value)
{
    QStringList lines = readLines(file);
    const QString entry = key + QLatin1Char('=') + value;
    int sectionLine = -1;
    // Where a new entry goes: -1 while no section matched, -2 once an existing line was replaced.
    int insertAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines[i]);
        if (!s.isNull()) {
            if (sectionLine >= 0)
                break; // the matching section ended
            if (same(s, section)) {
                sectionLine = i;
                insertAt = i + 1;
            }
        } else if (sectionLine >= 0) {
            if (isKey(lines[i], key)) {
                lines[i] = entry;
                insertAt = -2;
                break;
            }
            // Blank lines do not move the position: for "[a]", "x=1", "", "[b]" a new key of
            // section a goes in at 2, before the blank line.
            if (!lines[i].trimmed().isEmpty())
                insertAt = i + 1;
        }
    }
    if (sectionLine < 0)
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    else if (insertAt >= 0)
        lines.insert(insertAt, entry);

    // The text goes to a temporary file that replaces the old one only in commit(), so a failed
    // write leaves the old file whole and returns false.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    return f.commit();
}
