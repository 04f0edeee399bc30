#pragma once
#include <QDate>
#include <QString>
#include <vector>

class Db;

// One line of a merchant's daily sales list.
struct SaleLine {
    qint64 grid = 0;
    QString goods;
    double amount = 0;
};

// A merchant who sold something on the day, with his lines ordered by grid,
// then goods name.
struct MerchantDay {
    qint64 id = 0;
    QString name;
    QString email;
    std::vector<SaleLine> lines;
};

// The day as its date number yymmdd read as an integer (2009-01-15 -> 90115).
int dateNumber(const QDate& day);

// Refills the sales snapshot tempsaleinfo from every sale line and reads all
// merchants' lines of `day`, in one transaction: another terminal may empty
// the snapshot at any moment, and nothing is sent while it is open. Merchants
// come in the order of their numbers; sales of goods without a merchant reach
// nobody. Throws DbError.
std::vector<MerchantDay> loadDay(Db& db, const QDate& day);
