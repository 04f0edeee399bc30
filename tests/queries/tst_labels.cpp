/*
 * Checks how labels are laid out on a page and how the copy count and the price text are treated,
 * with plain function calls and no window or database. A label's place follows from its index
 * counted from 0, its size and the path it is printed by, since the same size can have a different
 * number of labels per row on each path. Data functions supply the rows for the tests of the same
 * name.
 */
#include "queries/labels.h"
#include "support/testenv.h"

using namespace Labels;

class TestLabels : public QObject {
    Q_OBJECT
private slots:
    // Labels per row of each size and path, counted over the places given.
    void rowsOfLabels_data()
    {
        // The two enums travel as int and are cast back in the test.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("labels");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("9 standard") << int(Size::Standard) << int(Path::QueryResult) << 9 << QList<int>{4, 4, 1};
        QTest::newRow("13 small copies") << int(Size::Small) << int(Path::Copies) << 13 << QList<int>{6, 6, 1};
        QTest::newRow("large query result") << int(Size::Large) << int(Path::QueryResult) << 5 << QList<int>{4, 1};
        QTest::newRow("large copies") << int(Size::Large) << int(Path::Copies) << 5 << QList<int>{3, 2};
    }
    void rowsOfLabels()
    {
        QFETCH(int, size);
        QFETCH(int, path);
        QFETCH(int, labels);
        QFETCH(QList<int>, rows);
        QList<int> counted;
        for (int i = 0; i < labels; ++i) {
            const Place p = place(i, Size(size), Path(path));
            QCOMPARE(p.page, 0);
            // Places must come row by row: a new row adds one counter, so skipping a row would
            // index past the list. Nine standard labels fill indexes 0 to 3, 4 to 7 and 8, giving
            // 4, 4, 1.
            if (p.row >= counted.size())
                counted.append(0);
            ++counted[p.row];
        }
        QCOMPARE(counted, rows);
    }

    void placesOnThePage()
    {
        QCOMPARE(rowsPerPage(), 5);
        // With four labels per row, index 5 is row 1, column 1. It lies one step of 50 mm across
        // and 55 mm down from the first label at (10, 10).
        Place p = place(5, Size::Standard, Path::QueryResult); // second row, second label
        QCOMPARE(p.topLeftMm, QPointF(60, 65));
        // Five rows of four make 20 labels a page, so index 20 opens the next one; pages count
        // from 0.
        p = place(20, Size::Standard, Path::QueryResult); // 21st: first of page 2
        QCOMPARE(p.page, 1);
        QCOMPARE(p.topLeftMm, QPointF(10, 10));
        // Third of three large labels: 10 + 2 * 65 = 140.
        p = place(2, Size::Large, Path::Copies);
        QCOMPARE(p.topLeftMm, QPointF(140, 10));
        // The last label of a row stays on the page (its printed content,
        // narrower than the pitch, inside the margin).
        for (Size s : {Size::Standard, Size::Small, Size::Large})
            for (Path path : {Path::QueryResult, Path::Copies}) {
                const Geometry g = geometry(s, path);
                QVERIFY(kMarginMm + g.perRow * g.pitchMm <= kPageWidthMm);
            }
    }

    void copiesCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("copies"); // 0: refused
        QTest::newRow("13") << "13" << 13;
        QTest::newRow("blanks") << " 7 " << 7;
        // The largest count accepted; 10000 is refused.
        QTest::newRow("9999") << "9999" << 9999;
        QTest::newRow("leading zero") << "0012" << 12;
        QTest::newRow("10000") << "10000" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-3" << 0;
        QTest::newRow("decimal") << "1.5" << 0;
        QTest::newRow("point only") << "." << 0;
        QTest::newRow("letters") << "abc" << 0;
    }
    void copiesCheck()
    {
        QFETCH(QString, text);
        QFETCH(int, copies);
        // A refusal is an empty optional, turned into 0 here to match the table.
        QCOMPARE(parseCopies(text).value_or(0), copies);
    }

    void prices()
    {
        QCOMPARE(priceText(15), QStringLiteral("15.00"));
        QCOMPARE(priceText(3.456), QStringLiteral("3.46"));
    }
};

TESSELLA_TEST_MAIN(TestLabels)
#include "tst_labels.moc"
