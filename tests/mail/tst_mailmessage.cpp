/*
 * Checks the pure text side of mail without a server or window: encoded words, quantities, control
 * characters, whole messages, host names and the defaults of MailSettings. The tests share no
 * state, so their order does not matter. Where a rule has many cases, a _data method supplies the
 * rows and the method of the same name runs once for each.
 */
#include "mail/mailsettings.h"
#include "mail/message.h"
#include "support/testenv.h"
#include <QTest>

class TestMailMessage : public QObject {
    Q_OBJECT
private slots:
    // Every word stands alone: at most 75 characters and whole UTF-8 characters,
    // and the words together give the text back.
    void encodedWordsNeverSplitACharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << "Shop";
        QTest::newRow("empty") << "";
        // A word of 75 characters has 63 left for Base64 after its 12 of framing, which gives 60
        // usable characters or 45 bytes. These 45 characters take 135 bytes, so at least three
        // words are needed.
        QTest::newRow("chinese, many words") << QString(QStringLiteral("格子铺信息")).repeated(9);
        // Characters of one, two and three bytes, 13 bytes per round, so that the 45-byte limit
        // does not keep falling on a character boundary.
        QTest::newRow("mixed widths") << QStringLiteral("a张·三€b").repeated(11);
        // Four bytes each in UTF-8 and a surrogate pair in QString: eleven fill 44 of 45 bytes,
        // and the next must move whole to a new word.
        QTest::newRow("beyond the BMP") << QStringLiteral("𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋x");
    }
    void encodedWordsNeverSplitACharacter()
    {
        QFETCH(QString, text);
        QString joined;
        for (const QByteArray& word : encodedWords(text).split('\n')) {
            // Trimming drops the carriage return and the blank that starts a folded line. An empty
            // text must still give one word with an empty payload, or the prefix check fails.
            const QByteArray w = word.trimmed();
            QVERIFY2(w.size() <= 75, w.constData());
            QVERIFY(w.startsWith("=?UTF-8?B?") && w.endsWith("?="));
            // The prefix takes 10 characters and the closing "?=" takes 2, hence 12 off the
            // length.
            const QByteArray utf8 = QByteArray::fromBase64(w.mid(10, w.size() - 12));
            const QString part = QString::fromUtf8(utf8);
            QCOMPARE(part.toUtf8(), utf8); // no broken character inside a word
            joined += part;
        }
        QCOMPARE(joined, text);
    }

    void quantitiesInShortestDecimalForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2.0 << "2";
        QTest::newRow("half") << 0.5 << "0.5";
        // The sum is really 0.30000000000000004, so the text must be rounded below full double
        // precision.
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("return") << -1.0 << "-1";
        // This and the next row rule out exponent notation such as 1e-05 or 1e+16.
        QTest::newRow("tiny") << 0.00001 << "0.00001";
        QTest::newRow("large") << 1e16 << "10000000000000000";
        QTest::newRow("negative zero") << -0.0 << "0";
    }
    void quantitiesInShortestDecimalForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(quantityText(value), text);
    }

    void controlsBecomeBlanks()
    {
        // Each control becomes one blank and runs are not merged, so CR LF leaves two. U+2028, a
        // line separator outside ASCII, counts as well.
        QCOMPARE(withoutControls(QStringLiteral("a\r\nb\tc\u2028d")), QStringLiteral("a  b c d"));
    }

    void headersAreSevenBitAndFolded()
    {
        const QByteArray m = composeMessage({QStringLiteral("格子铺信息"), QStringLiteral("shop@example.com"),
                                             QStringLiteral("a@example.com"), QString(QStringLiteral("名字")).repeated(30),
                                             QStringLiteral("正文\r\n"), QDateTime(QDate(2009, 1, 15), QTime(18, 0))});
        const QByteArray head = m.left(m.indexOf("\r\n\r\n"));
        for (const QByteArray& line : head.split('\n')) {
            // Splitting at the line feed leaves the carriage return on the line, so it counts
            // towards the 78.
            QVERIFY(line.size() <= 78);
            for (const char c : line)
                QVERIFY(uchar(c) < 128);
        }
        QVERIFY(head.contains("\r\nMIME-Version: 1.0\r\n"));
        QVERIFY(head.contains("Content-Type: text/plain; charset=UTF-8"));
    }

    void serverAndHostName_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("ok");
        QTest::newRow("name") << "smtp.163.com" << true;
        QTest::newRow("address") << "127.0.0.1" << true;
        QTest::newRow("url path") << "evil.com/x" << false;
        QTest::newRow("user part") << "a@b.com" << false;
        QTest::newRow("blank inside") << "smtp .x.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void serverAndHostName()
    {
        QFETCH(QString, host);
        QFETCH(bool, ok);
        QCOMPARE(isHostName(host), ok);
    }

    // With the port empty, portNumber() follows the security setting, 465 by default and 587 for
    // STARTTLS, and a port that is filled in overrides both. The id ends in two blanks, which must
    // not show up in the derived server name.
    void blankServerIsSmtpDotDomain()
    {
        MailSettings s;
        s.id = QStringLiteral("shop@163.com  ");
        QCOMPARE(s.server(), QStringLiteral("smtp.163.com"));
        QCOMPARE(s.login(), QStringLiteral("shop"));
        QCOMPARE(s.portNumber(), 465);
        s.security = MailSecurity::StartTls;
        QCOMPARE(s.portNumber(), 587);
        s.port = QStringLiteral("2525");
        QCOMPARE(s.portNumber(), 2525);
    }
};

TESSELLA_TEST_MAIN(TestMailMessage)
#include "tst_mailmessage.moc"
