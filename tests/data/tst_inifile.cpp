/*
 * Exercises the ini reader and writer on real files, and separately the rule that grants full
 * rights by user type. Each ini test makes its own temporary directory, so no file passes from one
 * test to the next. Starting bytes go in through writeAll, IniFile does the work, and readAll
 * brings back the whole text, so a write is judged by what it leaves alone as much as by what it
 * changes.
 */
#include "data/inifile.h"
#include "data/session.h"
#include "support/testenv.h"
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {
QString readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives a null string. Decoding is strictly UTF-8, so a match on
    // Chinese text also proves the encoding on disk.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
void writeAll(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // A failed QVERIFY returns from this helper only; the calling test is marked failed but runs
    // on. The QFile destructor flushes and closes, so the bytes are on disk when the caller goes
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
}

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void readsWithoutRegardToCase()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("skin.ini"));
        QVERIFY(IniFile::read(ini, QStringLiteral("interface"), QStringLiteral("skin")).isEmpty()); // no file
        // The same key stands first in another section, so a search that ignored sections would
        // return "wrong". The blanks around "=" and the CRLF must not end up in the value.
        writeAll(ini, "[email]\r\nskin=wrong\r\n[Interface]\r\nSkin = /home/店/背景.jpg\r\n");
        QCOMPARE(IniFile::read(ini, QStringLiteral("interface"), QStringLiteral("skin")), QStringLiteral("/home/店/背景.jpg"));
        QCOMPARE(IniFile::read(ini, QStringLiteral("INTERFACE"), QStringLiteral("SKIN")), QStringLiteral("/home/店/背景.jpg"));
        QVERIFY(IniFile::read(ini, QStringLiteral("interface"), QStringLiteral("other")).isEmpty());
    }

    void writesIntoTheExistingSection()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("skin.ini"));
        writeAll(ini, "[Interface]\nskin=/old.jpg\nmode=1\n\n[email]\nsmtp=a\n");
        QVERIFY(IniFile::write(ini, QStringLiteral("interface"), QStringLiteral("skin"), QStringLiteral("/new.jpg")));
        QCOMPARE(readAll(ini), QStringLiteral("[Interface]\nskin=/new.jpg\nmode=1\n\n[email]\nsmtp=a\n"));

        // a key missing from its section goes to the end of that section
        QVERIFY(IniFile::write(ini, QStringLiteral("INTERFACE"), QStringLiteral("extra"), QStringLiteral("x")));
        // The new line goes after mode=1 but above the blank line, so the gap before [email] stays
        // where it was.
        QCOMPARE(readAll(ini), QStringLiteral("[Interface]\nskin=/new.jpg\nmode=1\nextra=x\n\n[email]\nsmtp=a\n"));
    }

    void writesANewFile()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("skin.ini"));
        QVERIFY(IniFile::write(ini, QStringLiteral("interface"), QStringLiteral("skin"), QStringLiteral("/a.jpg")));
        QCOMPARE(readAll(ini), QStringLiteral("[interface]\nskin=/a.jpg\n"));
    }

    // Older installations wrote GBK; a write keeps every other text intact.
    void readsGbk()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("printerset.ini"));
        writeAll(ini, QStringEncoder("GBK").encode(QStringLiteral("[Prn]\r\ncorp=小店\r\ntel=电话\r\n")));
        QCOMPARE(IniFile::read(ini, QStringLiteral("Prn"), QStringLiteral("corp")), QStringLiteral("小店"));
        QVERIFY(IniFile::write(ini, QStringLiteral("Prn"), QStringLiteral("tel"), QStringLiteral("123")));
        // The whole file is converted, not just the changed line: corp was stored as GBK and now
        // decodes as UTF-8, and the CRLF endings have become LF.
        QCOMPARE(readAll(ini), QStringLiteral("[Prn]\ncorp=小店\ntel=123\n"));
    }

    void accessRule()
    {
        QVERIFY(hasFullRights(QStringLiteral("系统管理员")));
        QVERIFY(!hasFullRights(QStringLiteral("操作员")));
        QVERIFY(!hasFullRights(QStringLiteral("经理"))); // unknown types get the operator's rights
        QVERIFY(!hasFullRights(QString()));
        // The type is compared exactly: one trailing blank is enough to lose full rights.
        QVERIFY(!hasFullRights(QStringLiteral("系统管理员 ")));
    }
};

TESSELLA_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
