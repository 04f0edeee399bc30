#pragma once
#include "cashier/payment.h"
#include "data/db.h"
#include "data/money.h"
#include <QDateTime>
#include <QList>
#include <optional>

// The rules of a sale ticket, without any window: numbering, subtotals and
// total, the change, the lines that are posted, and posting a ticket whole.
namespace SaleRules {

// The number of the next ticket of `day`: the day's yymmdd and the serial
// after the largest ticket of that day the store names anywhere (a sale line,
// kept or live, a payment, a recorded write; yymmdd0001 for the first);
// nullopt when the day's 9,999 numbers are used. Tickets of other days,
// a later one left by a clock set back included, do not count.
std::optional<qint64> nextTicketNumber(Db& db, const QDate& day);

// money received - total due, in cents.
Money change(Money received, Money due);

// A ticket line as the cashier's grid holds it: texts.
struct LineText {
    QString merchandiseId, name, unit, price, amount, discount, subtotal;
};
// The lines a payment posts: a line without a merchandise number, or whose
// amount is empty or exactly "0", is left out (0.0 is an amount).
QList<LineText> withoutEmptyLines(const QList<LineText>& lines);

// A ticket line read as values.
struct Line {
    qint64 merchandiseId = 0;
    QString name, unit;
    double price = 0, amount = 0, discount = 1;
    Money subtotal;
};
// Reads the lines; on a text that is no number ("-", ".", "1.2.3"), nullopt
// and *badLine set to that line's number (1-based).
std::optional<QList<Line>> readLines(const QList<LineText>& lines, int* badLine);

struct Ticket {
    QList<Line> lines;    // line i is stored with order_id i + 1
    QString guider;       // assistant number text; empty when none
    QString operatorName; // the cashier: user name of the current login
    // The payment attempt's identity (WriteOnce): a ticket already stored
    // under it is not stored again. Empty: no such protection.
    QString identity;
    // How it is paid; none: in cash, exactly the total due.
    Payment::Parts payments;
    // The terminal it is paid at; empty: this one (TillSettings).
    QString terminal;

    Money due() const; // the sum of the lines' subtotals
};

struct Posted {
    enum class Outcome {
        Stored,
        NoLines,
        OutOfStock,      // a sold amount above the stored stock
        NothingToReturn, // a return above what was sold since the last settlement
        NoSuchGoods,     // the goods are gone (deleted by another terminal)
        DayFull,         // the day's 9,999 ticket numbers are used
        BadPayment,      // the payments do not net to the total due (Payment::problemOf)
    };
    Outcome outcome = Outcome::NoLines;
    qint64 number = 0; // the ticket number stored
    int line = 0;      // the refused line's number (1-based)
    bool earlier = false; // Stored by an earlier attempt whose reply was lost
    qint64 shift = 0;     // the shift its payments belong to (not known when `earlier`)
};

// Posts the ticket in one transaction: empties tempsale, writes a list and a
// tempsale row per line, changes each merchandise's storage, sale and sum
// relative to the stored values, and stores the payments with the shift of
// the operator at the terminal (ShiftRules::fixFor). The number is taken inside the transaction
// (another terminal may have used the one shown); the stock and return checks
// are made there too, against the stored counters after the ticket's earlier
// lines. A refusal or an engine error stores nothing of the ticket.
// When the outcome is unknown (the connection went, perhaps with the COMMIT
// reply), the ticket's identity is looked up on a new connection: found, the
// ticket is Stored with `earlier` set; otherwise the error is thrown, and
// posting again with the same identity stores it once.
Posted post(Db& db, const Ticket& ticket, const QDateTime& now = QDateTime::currentDateTime());

// Inside a transaction: waits until no other terminal is posting or changing
// a shift, and keeps them waiting until this transaction ends. The embedded
// engine's writers already run one at a time.
void holdTills(Db& db);

} // namespace SaleRules
