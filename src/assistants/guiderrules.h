#pragma once
#include "data/db.h"
#include <QDate>
#include <optional>
#include <vector>

// The shop's sales assistants and their performance, without any window.
namespace GuiderRules {

struct Guider {
    QString id, name, tel, mobile, email, memo;
};

// The assistant with that number (blanks around it removed), if any.
std::optional<Guider> find(Db& db, const QString& id);

// NumberOnSales: sale lines still carry the number (a deleted assistant's),
// and a new assistant would inherit those sales.
enum class AddResult { Stored, EmptyNumber, NumberTaken, NumberOnSales };
// Number, name, mobile and e-mail are stored trimmed, telephone and remarks
// as typed. A number another terminal stores in between is caught by the
// unique key and reported as NumberTaken. Other engine errors throw DbError.
AddResult add(Db& db, const Guider& g);

// Every field but the number, each trimmed; false when no assistant has it.
bool change(Db& db, const Guider& g);

// False when no assistant has the number; the sale lines keep it.
bool remove(Db& db, const QString& id);

struct Period {
    QDate from, to; // both days included: the tickets numbered on them
};

struct Performance {
    QString id, name, tel, mobile, email;
    std::optional<qint64> total; // whole yuan; nothing without credited lines
};

// Per assistant, in number order by character codes: each credited line's
// value rounded to the cent as the sale window rounds its subtotal, summed
// exactly, then rounded to the whole yuan, halves to even. Without a period
// every assistant is listed; with one only those with lines in it. Lines
// without a price add nothing.
std::vector<Performance> performance(Db& db, const std::optional<Period>& period);

// Whole yuan of an amount in cents, halves to even.
qint64 wholeYuan(qint64 cents);

} // namespace GuiderRules
