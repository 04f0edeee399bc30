/*
 * Counts rows by query; the table name goes in unquoted.
 */
#include "support/tablecount.h"

int count(Db& db, const QString& table)
{
    return int(db.query(QStringLiteral("SELECT count(*) FROM ") + table).scalar().toLongLong());
}
