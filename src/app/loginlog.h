#pragma once
#include "data/db.h"
#include <QDateTime>

class Dataset;

// The login log: the rows of table log under the current condition.
namespace LoginLog {

// The WHERE condition of the last listing that opened, kept for the whole run
// (an empty text: every row).
struct Filter {
    QString where;
    QVariantList params;
};
Filter& current();

// The listing statement of a condition.
QString listing(const Filter& f);
// Opens the listing of f in the dataset; throws DbError.
void list(Db& db, Dataset& data, const Filter& f);
// Every row of that user with that login time (a row written twice goes too).
qint64 deleteRow(Db& db, const QString& user, const QDateTime& login);
// Every row the condition lists.
qint64 deleteListed(Db& db, const Filter& f);
}
