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

// Reads all merchants' lines of `day`: the lines of the day's ticket numbers
// only, without a transaction, so the tills' payments go on meanwhile.
// Nothing is written (tempsaleinfo is left as it is). Merchants come in the
// order of their numbers; sales of goods without a merchant reach nobody.
// Throws DbError.
std::vector<MerchantDay> loadDay(Db& db, const QDate& day);
