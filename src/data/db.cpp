#include "data/db.h"

bool Db::hasTable(const QString& table)
{
    const QStringList names = tables();
    for (const QString& n : names)
        if (n.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Db::hasColumn(const QString& table, const QString& column)
{
    const QStringList names = columns(table);
    for (const QString& n : names)
        if (n.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Db::begin()
{
    if (m_depth == 0) {
        execRaw(beginStatement());
        m_failed = false;
    }
    ++m_depth;
}

void Db::commit()
{
    if (m_depth <= 0)
        return;
    if (--m_depth > 0)
        return;
    if (m_failed) {
        execRaw(QStringLiteral("ROLLBACK"));
        throw DbError(QStringLiteral("transaction rolled back"));
    }
    try {
        execRaw(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        try { execRaw(QStringLiteral("ROLLBACK")); } catch (const DbError&) {}
        throw;
    }
}

void Db::rollback()
{
    if (m_depth <= 0)
        return;
    if (--m_depth > 0) {
        m_failed = true; // an inner scope failed: the outermost commit must not store anything
        return;
    }
    try { execRaw(QStringLiteral("ROLLBACK")); } catch (const DbError&) {}
}

QString Db::today() const
{
    return engine() == Engine::Postgres ? QStringLiteral("CURRENT_DATE")
                                        : QStringLiteral("date('now','localtime')");
}

QString Db::daysBetween(const QString& later, const QString& earlier) const
{
    if (engine() == Engine::Postgres)
        return QStringLiteral("(CAST(%1 AS date) - CAST(%2 AS date))").arg(later, earlier);
    return QStringLiteral("CAST(julianday(date(%1)) - julianday(date(%2)) AS INTEGER)").arg(later, earlier);
}

QString Db::truncInt(const QString& expr) const
{
    if (engine() == Engine::Postgres)
        return QStringLiteral("CAST(trunc(%1) AS bigint)").arg(expr);
    return QStringLiteral("CAST(%1 AS INTEGER)").arg(expr);
}

QString Db::quoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_done = true;
    m_db.commit();
}
