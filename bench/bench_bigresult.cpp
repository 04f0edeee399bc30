// Years of sales in one result: loads a million sale lines from an encrypted
// store, shows them in a model, sorts them and reads one screen of cells.
// Prints the time of each step and the peak memory. Target: each step well
// under a few seconds on the shop's machine, memory under 1 GiB.
#include "data/dataset.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include "data/timezone.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

static void step(const char* what, QElapsedTimer& t)
{
    std::printf("%-28s %8lld ms\n", what, static_cast<long long>(t.restart()));
}

int main(int argc, char** argv)
{
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    SqlCipherDb db(dir.filePath(QStringLiteral("bench.mdb")), QStringLiteral("bench"), true);
    Schema::createStore(db, QStringLiteral("x"));
    QElapsedTimer t;
    t.start();
    {
        Transaction tx(db);
        for (int i = 0; i < rows; ++i)
            db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", "
                                   "\"operator\", price) VALUES (?, ?, ?, ?, 1, ?, 'admin', ?)"),
                    {qint64(2601010000LL) + i / 3, i % 3 + 1, 1001001 + i % 500, 1.0 + i % 4,
                     QDateTime(QDate(2026, 1, 1), QTime(9, 0)), 9.9});
        tx.commit();
    }
    step("insert", t);
    db.query(QStringLiteral("SELECT sum(amount) FROM list"));
    step("engine scan alone", t);
    ResultSet rs = db.query(QStringLiteral("SELECT * FROM list"));
    step("query", t);
    ResultModel model;
    model.setResult(std::move(rs));
    step("model", t);
    model.sort(3, Qt::DescendingOrder);
    step("sort by amount", t);
    int chars = 0;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += model.data(model.index(r, c)).toString().size();
    step("one screen of cells", t);
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    std::printf("rows %d, peak memory %ld MiB (%d chars shown)\n", model.rowCount(), u.ru_maxrss / 1024, chars);
    return 0;
}
