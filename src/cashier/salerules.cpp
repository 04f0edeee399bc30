#include "cashier/salerules.h"
#include "cashier/shiftrules.h"
#include "data/tillsettings.h"
#include "data/identifiers.h"
#include "data/salelines.h"
#include "data/writeonce.h"
#include <cmath>

namespace SaleRules {

std::optional<qint64> nextTicketNumber(Db& db, const QDate& day)
{
    // The day's range of each key that names tickets: no scan. A ticket whose
    // lines left with an ended lease keeps its number in the history and in
    // its payments, so the number is never given again.
    const qint64 first = Ids::firstTicketOf(day);
    const qint64 last = Ids::lastTicketOf(day);
    const qint64 largest = SaleLines::highestTicket(db, first - 1, last);
    if (largest == 0)
        return first;
    if (largest >= last)
        return std::nullopt;
    return largest + 1;
}

Money change(Money received, Money due) { return received - due; }

QList<LineText> withoutEmptyLines(const QList<LineText>& lines)
{
    QList<LineText> kept;
    for (const LineText& l : lines) {
        const QString amount = l.amount.trimmed();
        if (l.merchandiseId.trimmed().isEmpty() || amount.isEmpty() || amount == QLatin1String("0"))
            continue;
        kept << l;
    }
    return kept;
}

namespace {
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // "nan" and "inf" read as numbers too, but no line holds them.
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}
}

std::optional<QList<Line>> readLines(const QList<LineText>& lines, int* badLine)
{
    QList<Line> out;
    for (int i = 0; i < lines.size(); ++i) {
        const LineText& t = lines[i];
        bool idOk = false;
        const qint64 id = t.merchandiseId.trimmed().toLongLong(&idOk);
        const auto price = number(t.price), amount = number(t.amount), discount = number(t.discount);
        const auto shown = number(t.subtotal);
        if (!idOk || !price || !amount || !discount || !shown) {
            if (badLine)
                *badLine = i + 1;
            return std::nullopt;
        }
        Line l;
        l.merchandiseId = id;
        l.name = t.name;
        l.unit = t.unit;
        l.price = *price;
        l.amount = *amount;
        l.discount = *discount;
        l.subtotal = lineSubtotal(l.price, l.amount, l.discount);
        out << l;
    }
    return out;
}

Money Ticket::due() const
{
    Money sum;
    for (const Line& l : lines)
        sum = sum + l.subtotal;
    return sum;
}

void holdTills(Db& db)
{
    // Server terminals post one at a time, as the embedded engine's
    // BEGIN IMMEDIATE makes them: otherwise two read the same largest number
    // and one loses, again and again while others keep posting, and tickets
    // crossing on the same goods deadlock. The lock is on tempsale, the one
    // receipt table every posting empties and refills; reading it stays free.
    db.lockTable(QStringLiteral("tempsale"));
}

namespace {

const QString kPaymentRow = QStringLiteral(
    "INSERT INTO payment (list_id, method, amount_cents, change_cents, shift_id) VALUES (?, ?, ?, ?, ?)");

// Counters are changed relative to the stored values in one statement, with
// the stock or return check in the same statement, so that terminals selling
// the same goods at once neither lose an update nor oversell.
const QString kCounters = QStringLiteral(
    "UPDATE merchandise SET storage = coalesce(storage, 0) - ?, sale = coalesce(sale, 0) + ?, "
    "\"sum\" = coalesce(\"sum\", 0) + ? WHERE id = ? "
    "AND (? <= 0 OR coalesce(storage, 0) >= ? - 0.0000001) AND (? >= 0 OR coalesce(sale, 0) + ? >= -0.0000001)");

const QString kListRow = QStringLiteral(
    "INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", \"operator\", guider_id, price) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kReceiptRow = QStringLiteral(
    "INSERT INTO tempsale (order_id, id, \"name\", \"unit\", price, amount, discount, xj) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

// Why a counter update changed no row.
Posted::Outcome refusalFor(Db& db, const Line& l)
{
    if (db.query(QStringLiteral("SELECT 1 FROM merchandise WHERE id = ?"), {l.merchandiseId}).isEmpty())
        return Posted::Outcome::NoSuchGoods;
    return l.amount > 0 ? Posted::Outcome::OutOfStock : Posted::Outcome::NothingToReturn;
}

Posted postOnce(Db& db, const Ticket& ticket, const Payment::Parts& payments, const QDateTime& now)
{
    Transaction t(db);
    holdTills(db);
    if (const auto stored = WriteOnce::find(db, ticket.identity))
        return {Posted::Outcome::Stored, *stored, 0, true};
    const auto number = nextTicketNumber(db, now.date());
    if (!number)
        return {Posted::Outcome::DayFull, 0, 0};
    db.exec(QStringLiteral("DELETE FROM tempsale"));
    for (int i = 0; i < ticket.lines.size(); ++i) {
        const Line& l = ticket.lines[i];
        const double sum = l.subtotal.toDouble();
        db.exec(kCounters, {l.amount, l.amount, sum, l.merchandiseId, l.amount, l.amount, l.amount, l.amount});
        if (db.changedRows() != 1)
            return {refusalFor(db, l), 0, i + 1};
        db.exec(kListRow, {*number, i + 1, l.merchandiseId, l.amount, l.discount, now, ticket.operatorName,
                           ticket.guider, l.price});
        db.exec(kReceiptRow, {i + 1, l.merchandiseId, l.name, l.unit, l.price, l.amount, l.discount, sum});
    }
    const ShiftRules::Till till{ticket.terminal.isEmpty() ? TillSettings::terminalName() : ticket.terminal,
                                ticket.operatorName};
    const qint64 shift = ShiftRules::fixFor(db, till, now);
    for (const Payment::Part& p : payments)
        db.exec(kPaymentRow, {*number, p.method, qint64(p.amount.cents()), qint64(p.change.cents()), shift});
    WriteOnce::record(db, ticket.identity, *number);
    t.commit();
    return {Posted::Outcome::Stored, *number, 0, false, shift};
}

} // namespace

Posted post(Db& db, const Ticket& ticket, const QDateTime& now)
{
    if (ticket.lines.isEmpty())
        return {};
    const Money due = ticket.due();
    const Payment::Parts payments =
        ticket.payments.isEmpty() ? Payment::single(TillSettings::Cash, due, due) : ticket.payments;
    if (!Payment::problemOf(payments, due).isEmpty())
        return {Posted::Outcome::BadPayment, 0, 0};
    // Two server terminals may take the same number at once: the key on
    // (list_id, order_id) refuses the second, which then takes the next one.
    // Crossing counter updates may also be given up by the server.
    for (int attempt = 1;; ++attempt) {
        try {
            return postOnce(db, ticket, payments, now);
        } catch (const DbError& e) {
            if (WriteOnce::outcomeUnknown(e) && !ticket.identity.isEmpty())
                return {Posted::Outcome::Stored, WriteOnce::storedDespite(db, ticket.identity, e), 0, true};
            const bool again = e.kind() == DbError::Kind::UniqueViolation || e.kind() == DbError::Kind::Serialization
                || e.kind() == DbError::Kind::Busy;
            if (!again || attempt >= 20)
                throw;
        }
    }
}

} // namespace SaleRules
