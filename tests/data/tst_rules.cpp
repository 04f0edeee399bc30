/*
 * Pins down the pure rules of the data layer: password digests, e-mail syntax, the arithmetic of
 * shop numbers, and money rounding and parsing. Most tests are table-driven: the function ending
 * in _data fills the rows, and its partner of the same name fetches one row at a time and
 * compares. No test touches a store or shares state, so they may run alone or in any order. Many
 * rows sit right at a limit, such as a half cent, the last serial of a day or the largest 64-bit
 * amount, and these fix the exact behaviour stored data relies on.
 */
#include "data/emailcheck.h"
#include "data/identifiers.h"
#include "data/money.h"
#include "data/passwordhash.h"
#include "support/testenv.h"
#include <limits>

class TestRules : public QObject {
    Q_OBJECT
private slots:
    void md5_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        // RFC 1321 test suite
        QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("a") << "a" << "0cc175b9c0f1b6a831c399e269772661";
        QTest::newRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("message digest") << "message digest" << "f96b697d7cb7938d525a2f31aaf161d0";
        QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz" << "c3fcd3d76192e4007dfb496cca67e13b";
        QTest::newRow("digits") << "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
                                << "57edf4a22be3c955ac49da2e2107b67a";
        // Chinese text is hashed as GBK bytes, not UTF-8
        QTest::newRow("chinese") << QStringLiteral("密码") << "d2293e30f0c964c5f6242486aa8a483c";
        // Blanks and tabs at both ends are removed before hashing, so this digest equals that of
        // the "abc" row.
        QTest::newRow("trimmed") << QStringLiteral("  abc \t") << "900150983cd24fb0d6963f7d28e17f72";
    }
    void md5()
    {
        QFETCH(QString, password);
        QFETCH(QString, digest);
        QCOMPARE(passwordDigest(password), digest);
        // Matching trims both sides, the typed password and the stored digest, so padding in
        // either does not prevent a login.
        QVERIFY(passwordMatches(password + QStringLiteral(" "), QStringLiteral(" ") + digest + QStringLiteral(" ")));
    }

    void email_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "shop@abc.com" << true;
        QTest::newRow("dots and dashes") << "a.b-c_d@mail.my-shop.cn" << true;
        // At least three characters must follow the first dot of the domain, later dots included.
        // "ab.cde" has exactly three and "abc.cn" only two, while "mail.my-shop.cn" passes because
        // "my-shop.cn" is counted whole.
        QTest::newRow("three after first dot") << "x@ab.cde" << true;
        QTest::newRow("two after first dot") << "x@abc.cn" << false;
        QTest::newRow("no at") << "shop.abc.com" << false;
        QTest::newRow("double dot") << "a..b@abc.com" << false;
        QTest::newRow("empty local") << "@abc.com" << false;
        QTest::newRow("short domain") << "a@b.c" << false;
        QTest::newRow("no dot in domain") << "a@abcdef" << false;
        QTest::newRow("second at") << "a@b@abc.com" << false;
        QTest::newRow("blank") << "a b@abc.com" << false;
        // Letters outside ASCII are refused, as is the plus sign in the next row; dot, dash and
        // underscore are accepted in the local part.
        QTest::newRow("chinese") << QStringLiteral("商家@abc.com") << false;
        QTest::newRow("plus") << "a+b@abc.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void email()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(isValidEmail(address), valid);
    }

    // A grid's goods are serials 1 to 998 of its block; each one's grid is
    // its number / 1000, and no block reaches the next grid's.
    void goodsOfGrid_data()
    {
        QTest::addColumn<qint64>("grid");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        // The block is grid × 1000 plus the serial: 1001 × 1000 + 1 = 1001001 up to 1001 × 1000 +
        // 998 = 1001998.
        QTest::newRow("first grid") << qint64(1001) << qint64(1001001) << qint64(1001998);
        QTest::newRow("last four-digit grid") << qint64(9999) << qint64(9999001) << qint64(9999998);
        QTest::newRow("five-digit grid") << qint64(12001) << qint64(12001001) << qint64(12001998);
    }
    void goodsOfGrid()
    {
        QFETCH(qint64, grid);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const Ids::GoodsRange r = Ids::goodsOfGrid(grid);
        QCOMPARE(r.first, first);
        QCOMPARE(r.last, last);
        QCOMPARE(Ids::gridOfMerchandise(r.first), grid);
        QCOMPARE(Ids::gridOfMerchandise(r.last), grid);
        // The next block starts at (grid + 1) × 1000 + 1, so for grid 1001 the last number 1001998
        // stays below 1002001.
        QVERIFY(r.last < Ids::goodsOfGrid(grid + 1).first);
    }

    void identifiers()
    {
        // Merchant numbers are padded with zeros to five digits; one that already has five is left
        // as it is.
        QCOMPARE(Ids::merchantText(7), QStringLiteral("00007"));
        QCOMPARE(Ids::merchantText(12345), QStringLiteral("12345"));
        QCOMPARE(Ids::gridNumber(1, 1), 1001);
        // The first argument is multiplied by 1000 and the second added: 12 × 1000 + 5 = 12005.
        QCOMPARE(Ids::gridNumber(12, 5), 12005);
        QCOMPARE(Ids::gridOfMerchandise(1001001), qint64(1001));
        QCOMPARE(Ids::gridOfMerchandise(Ids::merchandiseNumber(12001, 5)), qint64(12001));
        QCOMPARE(Ids::merchandiseNumber(12001, 5), qint64(12001005));
        // The date is read as yyMMdd and kept as a number, so a leading zero disappears: 8 × 10000
        // + 9 × 100 + 6 = 80906.
        QCOMPARE(Ids::dateNumber(QDate(2008, 9, 6)), 80906);
        QCOMPARE(Ids::dateNumber(QDate(2009, 1, 15)), 90115);
        QCOMPARE(Ids::dateNumber(QDate(2026, 12, 15)), 261215);
        // A ticket number is the date number × 10000 plus a serial from 1: 90115 × 10000 + 1 =
        // 901150001. Dividing by 10000 gives the date number back.
        QCOMPARE(Ids::firstTicketOf(QDate(2009, 1, 15)), qint64(901150001)); // nine digits in 2009
        QCOMPARE(Ids::ticketDateNumber(901150001), 90115);
        QCOMPARE(Ids::ticketDateNumber(2612150042LL), 261215); // ten digits: needs 64 bits
        // The text form restores the zero that the number lost, so it is six digits long for 2009
        // as well.
        QCOMPARE(Ids::ticketDayText(901150001), QStringLiteral("090115"));
        QCOMPARE(Ids::ticketDayText(2612150042LL), QStringLiteral("261215"));
        QCOMPARE(Ids::ticketDayText(Ids::firstTicketOf(QDate(2026, 12, 15))), QDate(2026, 12, 15).toString(QStringLiteral("yyMMdd")));
    }

    // A period's tickets: from the first serial of its first day to the last
    // of its last day, and not one number of the days around it.
    void ticketRanges_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        // One day spans serials 0001 to 9999 behind the date number 240930.
        QTest::newRow("one day") << QDate(2024, 9, 30) << QDate(2024, 9, 30) << 2409300001LL << 2409309999LL;
        QTest::newRow("2009: nine digits") << QDate(2009, 1, 15) << QDate(2009, 1, 15) << 901150001LL << 901159999LL;
        QTest::newRow("2005: leading zero dropped") << QDate(2005, 1, 2) << QDate(2005, 1, 2) << 501020001LL << 501029999LL;
        QTest::newRow("February") << QDate(2024, 2, 1) << QDate(2024, 2, 29) << 2402010001LL << 2402299999LL;
        QTest::newRow("over new year") << QDate(2025, 12, 31) << QDate(2026, 1, 1) << 2512310001LL << 2601019999LL;
        // The numbers still rise as the date part grows from five digits to six, 91231 to 100101,
        // so one numeric range can cross the change.
        QTest::newRow("into the ten digits") << QDate(2009, 12, 31) << QDate(2010, 1, 1) << 912310001LL << 1001019999LL;
        // The first number is greater than the last, so a search between the two finds no ticket;
        // swapped dates are not put in order.
        QTest::newRow("backwards: nothing") << QDate(2026, 1, 2) << QDate(2026, 1, 1) << 2601020001LL << 2601019999LL;
    }
    void ticketRanges()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const Ids::TicketRange r = Ids::ticketRange(from, to);
        QCOMPARE(r.first, first);
        QCOMPARE(r.last, last);
        QCOMPARE(Ids::firstTicketOf(from), first);
        QCOMPARE(Ids::lastTicketOf(to), last);
        // Both ends belong to the range, hence the + 1: 2409309999 - 2409300001 + 1 = 9999.
        QCOMPARE(Ids::lastTicketOf(from) - Ids::firstTicketOf(from) + 1, qint64(Ids::kMaxSerial));
        // The range holds whole days: just below it lies the first day's
        // serial 0000, never given out, then earlier days; above it, later ones.
        QCOMPARE(Ids::ticketDateNumber(first), Ids::dateNumber(from));
        QCOMPARE(Ids::ticketDateNumber(first - 1), Ids::dateNumber(from));
        QVERIFY(Ids::ticketDateNumber(first - 2) < Ids::dateNumber(from));
        QCOMPARE(Ids::ticketDateNumber(last), Ids::dateNumber(to));
        // One past the last serial carries into the date part: 2409309999 + 1 divides to 240931.
        // That is no real day, but it is greater than 240930, which is all that matters here.
        QVERIFY(Ids::ticketDateNumber(last + 1) > Ids::dateNumber(to));
    }

    void money_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("whole") << 300.0 << qint64(30000) << "300.00" << true;
        QTest::newRow("binary 19.99") << 19.99 << qint64(1999) << "19.99" << true;
        // A tie goes to the even cent: 12.5 cents become 12, while 13.5 in the next row become 14.
        QTest::newRow("half to even down") << 0.125 << qint64(12) << "0.12" << true;
        QTest::newRow("half to even up") << 0.135 << qint64(14) << "0.14" << true;
        // The double nearest to 2.675 lies slightly below it, so its exact binary value would
        // round down to 267. The expected 268 means the tie is judged on the decimal number as
        // typed.
        QTest::newRow("2.675 typed") << 2.675 << qint64(268) << "2.68" << true;
        QTest::newRow("above half") << 1.006 << qint64(101) << "1.01" << true;
        QTest::newRow("negative half") << -0.125 << qint64(-12) << "-0.12" << true;
        QTest::newRow("return") << -3.5 << qint64(-350) << "-3.50" << true;
        // Beyond the 64-bit cents nothing fits: fromDouble saturates rather
        // than wrapping round, tryFromDouble refuses.
        const qint64 most = std::numeric_limits<qint64>::max();
        QTest::newRow("large that fits") << 9.2e16 << qint64(9200000000000000000LL) << "92000000000000000.00" << true;
        QTest::newRow("1e17") << 1e17 << most << "92233720368547758.07" << false;
        // The lower limit is the negated maximum, one above the smallest 64-bit value, so the
        // range is symmetric and a saturated amount can be negated without overflow.
        QTest::newRow("-1e17") << -1e17 << -most << "-92233720368547758.07" << false;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << most << "92233720368547758.07" << false;
        // NaN has no nearest limit to saturate to, so it becomes zero.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(0) << "0.00" << false;
    }
    void money()
    {
        QFETCH(double, amount);
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QFETCH(bool, fits);
        const Money m = Money::fromDouble(amount);
        QCOMPARE(qint64(m.cents()), cents);
        QCOMPARE(m.text(), text);
        const std::optional<Money> checked = Money::tryFromDouble(amount);
        // A mismatch here ends the test, so the optional is dereferenced below only when it holds
        // a value.
        QCOMPARE(checked.has_value(), fits);
        if (fits)
            QCOMPARE(qint64(checked->cents()), cents);
    }

    void lineSubtotals_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("shown");
        // The subtotal is price × amount × discount, so a discount of 0.8 means paying 80 percent:
        // 12.5 × 2 × 0.8 = 20.
        QTest::newRow("12.50 x 2 x 0.80") << 12.5 << 2.0 << 0.8 << "20";
        QTest::newRow("7.5") << 2.5 << 3.0 << 1.0 << "7.5";
        QTest::newRow("19.99 x 3 in binary") << 19.99 << 3.0 << 1.0 << "59.97";
        QTest::newRow("half down to even") << 0.125 << 1.0 << 1.0 << "0.12";
        QTest::newRow("half up to even") << 0.375 << 1.0 << 1.0 << "0.38";
        // Rounding comes once, after the discount: 0.05 × 0.5 is 2.5 cents, a tie that goes to 2.
        QTest::newRow("half of a discount") << 0.05 << 1.0 << 0.5 << "0.02";
        QTest::newRow("decimal half 2.675") << 2.675 << 1.0 << 1.0 << "2.68";
        // A negative amount marks returned goods, and its rounding mirrors a sale's, so a sale and
        // its return cancel exactly.
        QTest::newRow("return, half to even") << 0.125 << -1.0 << 1.0 << "-0.12";
        QTest::newRow("return") << 12.5 << -2.0 << 0.8 << "-20";
    }

    void lineSubtotals()
    {
        QFETCH(double, price);
        QFETCH(double, amount);
        QFETCH(double, discount);
        QFETCH(QString, shown);
        // shortestText drops trailing zeros, giving "7.5" and "20" where text() would give two
        // decimals.
        QCOMPARE(lineSubtotal(price, amount, discount).shortestText(), shown);
    }

    void moneyParse()
    {
        bool ok = false;
        QCOMPARE(Money::parse(QStringLiteral("12.5"), &ok).cents(), 1250);
        QVERIFY(ok);
        QCOMPARE(Money::parse(QStringLiteral("-3"), &ok).cents(), -300);
        // A third decimal is refused rather than rounded, unlike fromDouble, which rounds.
        Money::parse(QStringLiteral("1.234"), &ok);
        QVERIFY(!ok);
        Money::parse(QStringLiteral("abc"), &ok);
        QVERIFY(!ok);
        // As doubles, 0.1 + 0.2 is not equal to 0.3; as whole cents, 10 + 20 is exactly 30.
        QVERIFY(Money::fromCents(10) + Money::fromCents(20) == Money::fromDouble(0.3));
        QCOMPARE(shortestNumber(300), QStringLiteral("300"));
        QCOMPARE(shortestNumber(250.5), QStringLiteral("250.5"));
    }

    void moneyParseRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("cents");
        const qint64 most = std::numeric_limits<qint64>::max();
        QTest::newRow("blanks around") << " 7 " << true << qint64(700);
        QTest::newRow("dot without decimals") << "7." << true << qint64(700);
        QTest::newRow("largest") << "92233720368547758.07" << true << most;
        QTest::newRow("largest negative") << "-92233720368547758.07" << true << -most;
        // The largest amount is 9223372036854775807 cents; this text is one cent above it and must
        // not wrap to a negative number.
        QTest::newRow("one cent more") << "92233720368547758.08" << false << qint64(0);
        // The digits alone fit 64 bits, but multiplying by 100 would overflow, so the limit has to
        // be checked on the cents.
        QTest::newRow("fits as yuan, not as cents") << "9223372036854775807" << false << qint64(0);
        QTest::newRow("21 digits") << "123456789012345678901" << false << qint64(0);
        QTest::newRow("inner blank") << "1 000" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("plus sign") << "+5" << false << qint64(0);
    }
    // Refused text gives ok=false and 0, never a wrapped-round amount.
    void moneyParseRange()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, cents);
        // The flag starts as the opposite of what is expected, so a parse that forgot to set it
        // would fail the row.
        bool parsed = !ok;
        QCOMPARE(qint64(Money::parse(text, &parsed).cents()), cents);
        QCOMPARE(parsed, ok);
    }
};

TESSELLA_TEST_MAIN(TestRules)
#include "tst_rules.moc"
