/*
 * Keeps nested transactions on one connection and writes the SQL in which the two engines differ.
 * exec(), query() and forEachRow() share one guarded path that records an engine error in the
 * stack of open scopes. begin() pushes onto that stack, commit() tests it and both commit() and
 * rollback() pop it: the first entry is the real transaction, later ones are savepoints. Once
 * m_broken is set, new statements are refused until the outermost rollback() clears it.
 */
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

// With no open scope there is nothing to mark, and the error simply reaches the caller. Otherwise
// the innermost scope fails; if the engine no longer holds the transaction, its savepoints are
// gone too, so the whole stack counts as broken.
void Db::noteFailure()
{
    if (m_scopes.empty())
        return;
    m_scopes.back() = true;
    if (!engineInTransaction())
        m_broken = true;
}

void Db::guarded(const QString& sql, const QVariantList& params, RowSink* sink)
{
    if (m_broken)
        throw DbError(QStringLiteral("数据库已中止当前事务, 其中的改动均未保存"), DbError::Kind::TransactionFailed);
    try {
        run(sql, params, sink);
    } catch (const DbError&) {
        noteFailure();
        throw;
    }
}

void Db::exec(const QString& sql, const QVariantList& params) { guarded(sql, params, nullptr); }

ResultSet Db::query(const QString& sql, const QVariantList& params)
{
    ResultBuilder rows;
    // An error leaves by exception here, so the caller never receives a partly read result.
    guarded(sql, params, &rows);
    return rows.take();
}

void Db::forEachRow(const QString& sql, const QVariantList& params, RowSink& sink) { guarded(sql, params, &sink); }

std::unique_ptr<RowCursor> Db::openCursor(const QString& sql, const QVariantList& params)
{
    if (m_broken)
        throw DbError(QStringLiteral("数据库已中止当前事务, 其中的改动均未保存"), DbError::Kind::TransactionFailed);
    return cursor(sql, params);
}

namespace {
QString savepoint(size_t depth) { return QStringLiteral("tessella_sp%1").arg(depth); }
}

void Db::begin()
{
    if (m_broken)
        throw DbError(QStringLiteral("数据库已中止当前事务, 其中的改动均未保存"), DbError::Kind::TransactionFailed);
    try {
        // The savepoint number is the depth before the push, which commit() and rollback() find
        // again as size() - 1: the first inner scope is tessella_sp1 in all three.
        if (m_scopes.empty())
            beginRaw();
        else
            execRaw(QStringLiteral("SAVEPOINT ") + savepoint(m_scopes.size()));
    } catch (const DbError&) {
        noteFailure();
        throw;
    }
    // Pushed only after the engine accepted, so a failed begin() leaves no scope to close; a
    // refused savepoint has marked the enclosing scope instead.
    m_scopes.push_back(false);
}

void Db::commit()
{
    if (m_scopes.empty())
        return;
    // rollback() removes this scope before the throw, so the caller must not roll back again: that
    // would undo the enclosing scope.
    if (m_broken || m_scopes.back()) {
        rollback();
        throw DbError(QStringLiteral("事务中的语句出错, 改动已撤销, 未保存"), DbError::Kind::TransactionFailed);
    }
    if (m_scopes.size() > 1) {
        try {
            execRaw(QStringLiteral("RELEASE SAVEPOINT ") + savepoint(m_scopes.size() - 1));
        } catch (const DbError&) {
            rollback();
            throw;
        }
        m_scopes.pop_back();
        return;
    }
    // The stack is emptied before COMMIT is sent, so whatever the outcome no scope stays open and
    // the next begin() starts a new transaction.
    m_scopes.clear();
    try {
        commitRaw();
    } catch (const DbError&) {
        // The engine may still hold the transaction (a busy store): give it up.
        try { execRaw(QStringLiteral("ROLLBACK")); } catch (const DbError&) {}
        throw;
    }
}

void Db::rollback()
{
    if (m_scopes.empty())
        return;
    if (m_scopes.size() > 1) {
        const QString sp = savepoint(m_scopes.size() - 1);
        // Popped first, so that back() in the handler below is the enclosing scope.
        m_scopes.pop_back();
        // The engine has no savepoint left to return to; m_broken stays set for the outer scopes.
        if (m_broken)
            return;
        try {
            // ROLLBACK TO undoes the work but keeps the savepoint itself, so RELEASE must follow
            // to remove it.
            execRaw(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
            execRaw(QStringLiteral("RELEASE SAVEPOINT ") + sp);
        } catch (const DbError&) {
            // Without its savepoint the outer scope cannot be trusted either.
            m_scopes.back() = true;
            if (!engineInTransaction())
                m_broken = true;
        }
        return;
    }
    m_scopes.clear();
    m_broken = false;
    // The engine may have ended the transaction already, and then refuses this ROLLBACK; the error
    // is dropped.
    try { execRaw(QStringLiteral("ROLLBACK")); } catch (const DbError&) {}
}

QString Db::today() const
{
    // The server's connection runs in the terminal's zone (set at connect),
    // so both engines mean the terminal's calendar day.
    return engine() == Engine::Postgres ? QStringLiteral("CURRENT_DATE")
                                        : QStringLiteral("date('now','localtime')");
}

QString Db::daysBetween(const QString& later, const QString& earlier) const
{
    if (engine() == Engine::Postgres)
        return QStringLiteral("(CAST(%1 AS date) - CAST(%2 AS date))").arg(later, earlier);
    // date() cuts both values to midnight, so the difference is a whole number: 2024-03-01 less
    // 2024-02-28 gives 2.
    return QStringLiteral("CAST(julianday(date(%1)) - julianday(date(%2)) AS INTEGER)").arg(later, earlier);
}

QString Db::schemaColumn(const QString& name) const
{
    return quoted(engine() == Engine::Postgres ? name.toLower() : name);
}

QString Db::codePointOrder(const QString& expr) const
{
    return engine() == Engine::Postgres ? expr + QStringLiteral(" COLLATE \"C\"") : expr;
}

BoundSql Db::likeExactCase(const QString& textExpr, const QString& pattern) const
{
    // The empty ESCAPE turns off the server's default backslash escape, so a backslash in the
    // pattern matches itself, as it does under GLOB.
    if (engine() == Engine::Postgres)
        return {textExpr + QStringLiteral(" COLLATE \"C\" LIKE ? ESCAPE ''"), {pattern}};
    // The embedded engine's LIKE ignores case, its GLOB does not: the
    // pattern's "%" and "_" become GLOB's "*" and "?" and GLOB's own
    // characters literal.
    QString glob;
    // One pass over the pattern, so characters already written are not translated again: "a*_%"
    // becomes "a[*]?*".
    for (const QChar ch : pattern) {
        switch (ch.unicode()) {
        case '%': glob += QLatin1Char('*'); break;
        case '_': glob += QLatin1Char('?'); break;
        case '*': glob += QStringLiteral("[*]"); break;
        case '?': glob += QStringLiteral("[?]"); break;
        case '[': glob += QStringLiteral("[[]"); break;
        default: glob += ch;
        }
    }
    return {textExpr + QStringLiteral(" GLOB ?"), {glob}};
}

QString Db::forUpdate() const { return engine() == Engine::Postgres ? QStringLiteral(" FOR UPDATE") : QString(); }

QString Db::forShare() const { return engine() == Engine::Postgres ? QStringLiteral(" FOR SHARE") : QString(); }

void Db::lockRows(const QString& select, const QVariantList& params)
{
    // The rows are read and discarded; only their locks matter, and these last until the
    // transaction ends.
    if (engine() == Engine::Postgres)
        query(select + forUpdate(), params);
}

void Db::lockTable(const QString& table)
{
    if (engine() == Engine::Postgres)
        exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(quoted(table)));
}

QString Db::truncInt(const QString& expr) const
{
    // A plain cast on the server rounds, turning -2.7 into -3; trunc() first gives -2, as the
    // embedded engine's cast does.
    if (engine() == Engine::Postgres)
        return QStringLiteral("CAST(trunc(%1) AS bigint)").arg(expr);
    return QStringLiteral("CAST(%1 AS INTEGER)").arg(expr);
}

QString Db::computedOnce() const
{
    // Neither engine folds a sub-select with an OFFSET into its outer statement.
    return engine() == Engine::Postgres ? QStringLiteral(" OFFSET 0") : QStringLiteral(" LIMIT -1 OFFSET 0");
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
    // Set before the call because Db::commit() leaves the scope even when it throws; otherwise the
    // destructor would roll back the enclosing scope as well.
    m_done = true;
    m_db.commit();
}
