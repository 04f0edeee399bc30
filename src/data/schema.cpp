#include "data/schema.h"
#include "data/passwordhash.h"
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

// The schema files are compiled into the static core library, whose resources
// must be registered by hand.
static void initSchemaResources() { Q_INIT_RESOURCE(resources); }

namespace {

QStringList statementsOf(const QString& resource)
{
    initSchemaResources();
    QFile f(resource);
    f.open(QIODevice::ReadOnly);
    QStringList out;
    const QStringList paragraphs = QString::fromUtf8(f.readAll()).split(QStringLiteral("\n\n"));
    for (QString p : paragraphs) {
        QStringList lines = p.split(QLatin1Char('\n'));
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString& l) { return l.trimmed().startsWith(QLatin1String("--")); }),
                    lines.end());
        p = lines.join(QLatin1Char('\n')).trimmed();
        if (p.endsWith(QLatin1Char(';')))
            p.chop(1);
        if (!p.isEmpty())
            out << p;
    }
    return out;
}

QString tableOf(const QString& createTable)
{
    static const QRegularExpression re(QStringLiteral("^CREATE TABLE (\\w+)"));
    return re.match(createTable).captured(1);
}

const QStringList& createStatements(Engine e)
{
    static const QStringList lite = statementsOf(QStringLiteral(":/schema/sqlcipher.sql"));
    static const QStringList pg = statementsOf(QStringLiteral(":/schema/postgres.sql"));
    return e == Engine::Postgres ? pg : lite;
}

// Columns added to stores made before they existed, and how the rows that are
// already there are filled: one statement each, never a loop over rows.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* liteType;
    const char* pgType;
    const char* fill; // nullptr: old rows keep an empty value
};

const AddedColumn addedColumns[] = {
    {"client", "email", "TEXT", "varchar(50)", nullptr},
    {"list", "guider_id", "TEXT", "varchar(10)", nullptr},
    {"list", "price", "REAL", "double precision",
     // min(): an old store may hold one number twice; both engines take the same row.
     "UPDATE list SET price = (SELECT min(m.price) FROM merchandise m WHERE m.id = list.merchandise_id)"},
    {"merchandise", "indate", "DATE", "date", nullptr},
    {"merchandise", "allsum", "REAL", "double precision", "UPDATE merchandise SET allsum = \"sum\""},
    {"merchandise", "allsale", "REAL", "double precision", "UPDATE merchandise SET allsale = sale"},
    {"merchandise", "memotxt", "TEXT", "text", nullptr},
    {"client", "memotxt", "TEXT", "text", nullptr},
    {"merchandise", "discount", "REAL", "double precision", "UPDATE merchandise SET discount = 1"},
    // Where a login to the merchants' web pages came from (empty for the desk's own).
    {"log", "地址", "TEXT", "varchar(46)", nullptr},
    // The closing windows open on a shift; a shift cut before counts one, so
    // leaving never reopens it under a window that may still be closing it.
    {"shift", "closers", "INTEGER", "integer",
     "UPDATE shift SET closers = CASE WHEN cut IS NOT NULL AND closed IS NULL THEN 1 ELSE 0 END"},
};

// Money and quantity columns that older stores held with other types. Only
// the server engine can change a column's type in place; the embedded engine
// keeps any value in any column, so there is nothing to change there.
struct Retyped {
    const char* table;
    const char* column;
    const char* pgType;     // as written in ALTER
    const char* pgTypeName; // as information_schema names it
};

const Retyped retypedColumns[] = {
    // Ticket numbers (yymmdd and a serial) passed 2^31 in 2021.
    {"list", "list_id", "bigint", "bigint"},
    {"tempsaleinfo", "销售单编号", "bigint", "bigint"},
    {"tempsale", "price", "numeric(19,4)", "numeric"},
    {"tempsale", "amount", "double precision", "double precision"},
    {"tempsale", "xj", "numeric(19,4)", "numeric"},
    {"tempsale", "discount", "double precision", "double precision"},
    {"merchandise", "price", "numeric(19,4)", "numeric"},
    {"merchandise", "sale", "double precision", "double precision"},
    {"merchandise", "storage", "double precision", "double precision"},
    {"merchandise", "sum", "double precision", "double precision"},
    {"merchandise", "discount", "double precision", "double precision"},
    {"merchandise", "allsum", "double precision", "double precision"},
};

// Unique keys may meet duplicates left in an old store by concurrent windows:
// such an index is skipped (the windows still check before inserting) rather
// than stopping the upgrade.
bool tryIndex(Db& db, const QString& statement)
{
    try {
        Transaction t(db); // a savepoint inside the upgrade
        db.exec(statement);
        t.commit();
        return true;
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::TransactionFailed || !db.inTransaction())
            throw;
        return false;
    }
}

QString indexName(const QString& statement)
{
    static const QRegularExpression re(QStringLiteral("EXISTS (\\w+)"));
    return re.match(statement).captured(1);
}

// The expressions of a key, split at the commas between them.
QStringList keyParts(const QString& list)
{
    QStringList out;
    int depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        depth += list[i] == QLatin1Char('(') ? 1 : list[i] == QLatin1Char(')') ? -1 : 0;
        if (depth == 0 && list[i] == QLatin1Char(',')) {
            out << list.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    out << list.mid(from).trimmed();
    return out;
}

// Why a unique key of the program's cannot be made: the key, and one value
// it would hold twice, so a shop can find the rows.
QString duplicateKeyReason(Db& db, const QString& statement)
{
    static const QRegularExpression on(QStringLiteral("ON (\\w+) \\((.*)\\)$"));
    const auto m = on.match(statement);
    const QString table = m.captured(1);
    const QStringList parts = keyParts(m.captured(2));
    QStringList notNull;
    for (const QString& p : parts)
        notNull << p + QStringLiteral(" IS NOT NULL");
    // Statement text from the program's own key definitions only.
    const ResultSet rs = db.query(QStringLiteral("SELECT %1, count(*) FROM %2 WHERE %3 GROUP BY %1 HAVING count(*) > 1")
                                      .arg(parts.join(QStringLiteral(", ")), table,
                                           notNull.join(QStringLiteral(" AND "))));
    QStringList example;
    for (qsizetype i = 0; rs.rowCount() > 0 && i < parts.size(); ++i)
        example << QStringLiteral("%1 = %2").arg(parts[i], rs.displayText(0, int(i)));
    QString why = QStringLiteral("数据中有重复的值, 无法建立本程序的唯一键 %1 (数据表 %2: %3)")
                      .arg(indexName(statement), table, parts.join(QStringLiteral(", ")));
    if (!example.isEmpty())
        why += QStringLiteral("。例如 %1 的有 %2 行").arg(example.join(QStringLiteral(", ")))
                   .arg(rs.integer(0, int(parts.size())));
    return why;
}

QStringList storeIndexNames(Db& db)
{
    const ResultSet rs = db.engine() == Engine::Postgres
        ? db.query(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"))
        : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, 0).toString().toLower();
    return out;
}

// The store's structure version, in a table of its own: a store written by a
// newer program may hold what this one would misread or damage.
const QString kVersionTable = QStringLiteral("schema_version");
const QString kVersionStatement = QStringLiteral("CREATE TABLE schema_version (version integer NOT NULL)");

int storedVersion(Db& db)
{
    if (!db.hasTable(kVersionTable))
        return 0;
    return int(db.query(QStringLiteral("SELECT max(version) FROM schema_version")).scalar().toLongLong());
}

void stampVersion(Db& db)
{
    if (!db.hasTable(kVersionTable))
        db.exec(kVersionStatement);
    db.exec(QStringLiteral("DELETE FROM schema_version"));
    db.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {Schema::Version});
}

QString statementFor(Engine engine, const QString& table)
{
    for (const QString& s : createStatements(engine))
        if (tableOf(s).compare(table, Qt::CaseInsensitive) == 0)
            return s;
    return {};
}

} // namespace

const QStringList& Schema::tableNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const QString& s : createStatements(Engine::SqlCipher))
            n << tableOf(s);
        return n;
    }();
    return names;
}

const QStringList& Schema::indexStatements()
{
    static const QStringList idx = statementsOf(QStringLiteral(":/schema/indexes.sql"));
    return idx;
}

QStringList Schema::indexNames()
{
    QStringList names;
    for (const QString& s : indexStatements())
        names << indexName(s);
    return names;
}

QString Schema::createStatement(const Db& db, const QString& table)
{
    return statementFor(db.engine(), table);
}

void Schema::createStore(Db& db, const QString& adminPassword)
{
    Transaction t(db);
    for (const QString& s : createStatements(db.engine()))
        db.exec(s);
    for (const QString& s : indexStatements())
        db.exec(s);
    db.exec(QStringLiteral("INSERT INTO users (username, password, \"用户类型\") VALUES (?, ?, ?)"),
            {QStringLiteral("admin"), passwordDigest(adminPassword), QStringLiteral("系统管理员")});
    stampVersion(db);
    t.commit();
}

QStringList Schema::upgrade(Db& db, DuplicateKeys duplicates)
{
    QStringList done;
    Transaction t(db);
    const int stored = storedVersion(db);
    if (stored > Version)
        throw DbError(QStringLiteral("数据库由较新版本的程序建立 (结构版本 %1, 本程序为版本 %2), "
                                     "为免误读或损坏数据, 本程序不打开它。请使用新版本的程序。")
                          .arg(stored)
                          .arg(Version));
    for (const QString& table : tableNames()) {
        if (!db.hasTable(table)) {
            db.exec(createStatement(db, table));
            done << QStringLiteral("created table %1").arg(table);
        }
    }
    for (const AddedColumn& c : addedColumns) {
        const QString table = QString::fromLatin1(c.table), column = QString::fromUtf8(c.column);
        if (db.hasColumn(table, column))
            continue;
        const char* type = db.engine() == Engine::Postgres ? c.pgType : c.liteType;
        db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                    .arg(table, Db::quoted(column), QString::fromLatin1(type)));
        if (c.fill)
            db.exec(QString::fromLatin1(c.fill));
        done << QStringLiteral("added column %1.%2").arg(table, column);
    }
    if (db.engine() == Engine::Postgres) {
        for (const Retyped& r : retypedColumns) {
            const QString table = QString::fromLatin1(r.table), column = QString::fromUtf8(r.column);
            const QString now = db.columnType(table, column);
            if (now.isEmpty() || now == QLatin1String(r.pgTypeName))
                continue;
            db.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%3")
                        .arg(table, Db::quoted(column), QString::fromLatin1(r.pgType)));
            done << QStringLiteral("retyped column %1.%2 from %3").arg(table, column, now);
        }
    }
    const QStringList existing = storeIndexNames(db);
    for (const QString& s : indexStatements()) {
        const QString name = indexName(s);
        if (existing.contains(name.toLower()))
            continue;
        if (tryIndex(db, s))
            done << QStringLiteral("created index %1").arg(name);
        else if (duplicates == DuplicateKeys::Refuse)
            throw DbError(duplicateKeyReason(db, s));
        else
            done << QStringLiteral("skipped index %1: duplicate values in the store").arg(name);
    }
    if (stored < Version) {
        stampVersion(db);
        done << QStringLiteral("schema version %1").arg(Version);
    }
    t.commit();
    return done;
}

// --- what the program makes, told from what it does not ----------------------

namespace {

// A piece of SQL text: a name (bare or quoted), a number, a quoted text or a
// single mark. Blanks and comments fall away.
struct Token {
    enum Kind { Name, Number, Text, Mark } kind = Mark;
    QString text; // a quoted name without its quotes
    bool quoted = false;
    qsizetype from = 0, to = 0; // its place in the statement

    bool is(const char* word) const
    {
        return kind == Name && !quoted && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isMark(char c) const { return kind == Mark && text.size() == 1 && text[0] == QLatin1Char(c); }
    bool operator==(const Token& o) const
    {
        return kind == o.kind && text.compare(o.text, Qt::CaseInsensitive) == 0;
    }
};

bool nameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() > 127; }

// False for a text the engine could not have taken (an unclosed quote).
bool tokenize(const QString& sql, QList<Token>& out)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype e = sql.indexOf(QLatin1Char('\n'), i);
            i = e < 0 ? n : e + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype e = sql.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[') || c == QLatin1Char('\'')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            Token t{c == QLatin1Char('\'') ? Token::Text : Token::Name, {}, true, i, i};
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    return false;
                if (sql[j] == close) {
                    if (close != QLatin1Char(']') && j + 1 < n && sql[j + 1] == close) {
                        t.text += close;
                        ++j;
                        continue;
                    }
                    break;
                }
                t.text += sql[j];
            }
            t.to = i = j + 1;
            out << t;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('.')))
                ++j;
            out << Token{Token::Number, sql.mid(i, j - i), false, i, j};
            i = j;
        } else if (nameChar(c)) {
            qsizetype j = i;
            while (j < n && nameChar(sql[j]))
                ++j;
            out << Token{Token::Name, sql.mid(i, j - i), false, i, j};
            i = j;
        } else {
            out << Token{Token::Mark, QString(c), false, i, i + 1};
            ++i;
        }
    }
    return true;
}

// CREATE TABLE name (part, part, ...): each column or table constraint with
// its place in the text. `ok` is false for anything else.
struct TableShape {
    bool ok = false;
    QString name;
    QList<QList<Token>> parts;
    QList<std::pair<qsizetype, qsizetype>> spans;
};

TableShape tableShape(const QString& sql)
{
    TableShape shape;
    QList<Token> t;
    if (!tokenize(sql, t) || t.size() < 5 || !t[0].is("CREATE") || !t[1].is("TABLE") || t[2].kind != Token::Name
        || !t[3].isMark('(') || !t.last().isMark(')'))
        return shape;
    shape.name = t[2].text;
    int depth = 0;
    QList<Token> part;
    for (qsizetype i = 4; i < t.size() - 1; ++i) {
        depth += t[i].isMark('(') ? 1 : t[i].isMark(')') ? -1 : 0;
        if (depth < 0)
            return shape; // the body closed before the end: something follows it
        if (depth == 0 && t[i].isMark(',')) {
            if (part.isEmpty())
                return shape;
            shape.parts << part;
            part.clear();
            continue;
        }
        part << t[i];
    }
    if (depth != 0 || part.isEmpty())
        return shape;
    shape.parts << part;
    for (const QList<Token>& p : std::as_const(shape.parts))
        shape.spans << std::pair(p.first().from, p.last().to);
    shape.ok = true;
    return shape;
}

// A column as every release declares it: a name, a type of plain words with
// an optional size, and an optional NOT NULL; nothing the engine would run.
bool plainColumn(const QList<Token>& p)
{
    static const char* const clauses[] = {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT",
                                          "COLLATE", "REFERENCES", "GENERATED", "AS", "FOREIGN", "KEY", "ON"};
    const auto isClause = [](const Token& t) {
        return std::any_of(std::begin(clauses), std::end(clauses), [&](const char* w) { return t.is(w); });
    };
    qsizetype i = 0;
    if (p.isEmpty() || p[0].kind != Token::Name || isClause(p[0]))
        return false;
    for (i = 1; i < p.size() && p[i].kind == Token::Name && !p[i].quoted && !isClause(p[i]); ++i) {
    }
    if (i < p.size() && p[i].isMark('(')) {
        if (++i >= p.size() || p[i].kind != Token::Number)
            return false;
        if (++i + 1 < p.size() && p[i].isMark(',') && p[i + 1].kind == Token::Number)
            i += 2;
        if (i >= p.size() || !p[i++].isMark(')'))
            return false;
    }
    if (i + 1 < p.size() && p[i].is("NOT") && p[i + 1].is("NULL"))
        i += 2;
    return i == p.size();
}

QString ownStatement(Engine engine, const QString& table)
{
    return table.compare(kVersionTable, Qt::CaseInsensitive) == 0 ? kVersionStatement : statementFor(engine, table);
}

// The affinity the embedded engine gives a declared type, by its own rules:
// what it makes of a value stored in the column.
enum class Affinity { Integer, Text, Blob, Real, Numeric };

Affinity affinityOf(const QString& type)
{
    const QString t = type.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.contains(QLatin1String("BLOB")) || t.isEmpty())
        return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

// A plain column's declared type: the words after its name, before a size.
QString typeOf(const QList<Token>& column)
{
    QStringList words;
    for (qsizetype i = 1; i < column.size() && column[i].kind == Token::Name && !column[i].is("NOT"); ++i)
        words << column[i].text;
    return words.join(QLatin1Char(' '));
}

// A part of a table's definition that is no column: a key or check of the table.
bool tableConstraint(const QList<Token>& part)
{
    const Token& t = part.first();
    return t.kind != Token::Name || t.is("CONSTRAINT") || t.is("PRIMARY") || t.is("UNIQUE") || t.is("CHECK")
        || t.is("FOREIGN");
}

bool notNull(const QList<Token>& column)
{
    return column.size() >= 2 && column[column.size() - 2].is("NOT") && column.last().is("NULL");
}

bool isAddedColumn(const QString& table, const QString& column)
{
    return std::any_of(std::begin(addedColumns), std::end(addedColumns), [&](const AddedColumn& c) {
        return table.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0
            && column.compare(QString::fromUtf8(c.column), Qt::CaseInsensitive) == 0;
    });
}

// A column as the program declares it, or as a release of it held it: the
// same name, a type the engine treats alike (the first release kept money
// and quantities in whole numbers, where the program now declares REAL),
// and NOT NULL only where the program has it. A column with a key of its
// own (PRIMARY KEY) comes only word for word.
bool sameColumn(const QList<Token>& found, const QList<Token>& mine)
{
    if (found == mine)
        return true;
    if (!plainColumn(found) || !plainColumn(mine) || (notNull(found) && !notNull(mine)))
        return false;
    const Affinity f = affinityOf(typeOf(found)), m = affinityOf(typeOf(mine));
    return f == m || (m == Affinity::Real && f == Affinity::Integer);
}

QString textOf(const QString& sql, const QList<Token>& part)
{
    return sql.mid(part.first().from, part.last().to - part.first().from);
}

// How a table's definition differs from the program's own statement for it:
// a line for each column the program does not have, declares otherwise or
// that is missing (a column a later release added may be missing: the
// upgrade adds it), and for anything else in the definition. Empty when the
// program (of this or an older release) could have made it.
QStringList tableDifferences(const QString& sql, const QString& table, const QString& own)
{
    const TableShape found = tableShape(sql);
    const TableShape mine = tableShape(own);
    if (!found.ok || !mine.ok || found.name.compare(table, Qt::CaseInsensitive) != 0)
        return {QStringLiteral("数据表 %1 的定义与本程序的不同: %2").arg(table, sql)};
    const auto columnNamed = [](const TableShape& shape, const Token& name) {
        return std::find_if(shape.parts.begin(), shape.parts.end(),
                            [&](const QList<Token>& p) { return p.first().kind == Token::Name && p.first() == name; });
    };
    QStringList out;
    for (const QList<Token>& p : found.parts) {
        if (mine.parts.contains(p))
            continue;
        const auto m = columnNamed(mine, p.first());
        if (tableConstraint(p))
            out << QStringLiteral("数据表 %1 的定义中有本程序没有的内容: %2").arg(table, textOf(sql, p));
        else if (m == mine.parts.end())
            out << QStringLiteral("数据表 %1 有本程序没有的列 %2").arg(table, p.first().text);
        else if (!sameColumn(p, *m))
            out << QStringLiteral("数据表 %1 的列 %2 定义为 \"%3\", 本程序的是 \"%4\"")
                       .arg(table, p.first().text, textOf(sql, p), textOf(own, *m));
    }
    for (const QList<Token>& m : mine.parts)
        if (columnNamed(found, m.first()) == found.parts.end() && !isAddedColumn(table, m.first().text))
            out << QStringLiteral("数据表 %1 缺少列 %2").arg(table, m.first().text);
    return out;
}

// An index statement without "IF NOT EXISTS", which the engine does not keep.
QList<Token> indexTokens(const QString& sql)
{
    QList<Token> t;
    if (!tokenize(sql, t))
        return {};
    for (qsizetype i = 0; i + 2 < t.size(); ++i)
        if (t[i].is("IF") && t[i + 1].is("NOT") && t[i + 2].is("EXISTS"))
            t.remove(i, 3);
    return t;
}

} // namespace

QString Schema::olderCreateStatement(Engine engine, const QString& table, const QStringList& held)
{
    const QString full = ownStatement(engine, table);
    const TableShape shape = tableShape(full);
    if (!shape.ok)
        return {};
    QStringList kept;
    for (qsizetype i = 0; i < shape.parts.size(); ++i) {
        const QString column = shape.parts[i].first().text;
        const bool added = isAddedColumn(table, column);
        const bool inData = std::any_of(held.begin(), held.end(),
                                        [&](const QString& h) { return h.compare(column, Qt::CaseInsensitive) == 0; });
        if (!added || inData)
            kept << full.mid(shape.spans[i].first, shape.spans[i].second - shape.spans[i].first);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(shape.name, kept.join(QStringLiteral(", ")));
}

QStringList Schema::foreignObjects(Db& db)
{
    // The server store is never taken over as it is: a restore loads the data
    // of a backup into tables the program makes itself.
    if (db.engine() != Engine::SqlCipher)
        return {};
    QStringList own = tableNames();
    own << kVersionTable;
    const QStringList ownIndexes = indexNames();
    const auto known = [](const QStringList& names, const QString& name) {
        return std::any_of(names.begin(), names.end(),
                           [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    };
    QStringList out;
    const ResultSet rs = db.query(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QString type = rs.value(r, 0).toString(), name = rs.value(r, 1).toString(),
                      table = rs.value(r, 2).toString(), sql = rs.value(r, 3).toString();
        if (type == QLatin1String("table")) {
            // The engine's own table for AUTOINCREMENT keys.
            if (name == QLatin1String("sqlite_sequence") && sql == QLatin1String("CREATE TABLE sqlite_sequence(name,seq)"))
                continue;
            if (known(own, name))
                out << tableDifferences(sql, name, ownStatement(Engine::SqlCipher, name));
            else
                out << QStringLiteral("数据表 %1").arg(name);
        } else if (type == QLatin1String("index")) {
            // The engine's own index for a key the table definition declares.
            if (rs.isNull(r, QStringLiteral("sql")) && name.startsWith(QLatin1String("sqlite_autoindex_")) && known(own, table))
                continue;
            const qsizetype i = ownIndexes.indexOf(name.toLower());
            if (i >= 0 && indexTokens(sql) == indexTokens(indexStatements()[i]))
                continue;
            out << QStringLiteral("索引 %1").arg(name);
        } else if (type == QLatin1String("trigger")) {
            out << QStringLiteral("触发器 %1 (数据表 %2)").arg(name, table);
        } else if (type == QLatin1String("view")) {
            out << QStringLiteral("视图 %1").arg(name);
        } else {
            out << QStringLiteral("%1 %2").arg(type, name);
        }
    }
    return out;
}
