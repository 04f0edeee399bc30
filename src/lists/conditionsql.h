#pragma once
#include "data/db.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// Conditions of the query windows made into SQL: column names come only from
// the window's field table, operators only from the fixed list, and every
// value is bound as a parameter of its column's kind.
namespace Cond {

enum class Kind { Number, Text, Date, DateNumber, DateTime };

struct Field {
    QString label;  // shown in the field box
    QString column; // in the window's statement
    Kind kind;
};

// "=", ">", "<", ">=", "<=", "<>", "between", "like".
const QStringList& operators();

struct Condition {
    Field field;
    QString op;
    QVariant value1; // an edit's text, or a picker's QDate / QDateTime
    QVariant value2; // "between" only
};

using Clause = BoundSql;

// The condition as SQL, or nothing when a value cannot be read as its
// column's kind (`error` then says which value).
std::optional<Clause> build(const Db& db, const Condition& c, QString* error);

// A value of a kind as the engine is given it; an invalid QVariant when the
// text cannot be read so.
QVariant typed(Kind kind, const QVariant& value);

} // namespace Cond
