/*
 * Converts between dates, grids and the numbers built from them by decimal arithmetic, so that a
 * day or a grid is one continuous range of numbers.
 */
#include "data/identifiers.h"

QString Ids::merchantText(qint64 id)
{
    return QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
}

// The sequence must stay below 1000: area 3 with 1000 would give 4000, a number of area 4.
int Ids::gridNumber(int area, int sequence) { return area * 1000 + sequence; }
qint64 Ids::gridOfMerchandise(qint64 merchandiseId) { return merchandiseId / 1000; }
qint64 Ids::merchandiseNumber(qint64 grid, int serial) { return grid * 1000 + serial; }

int Ids::dateNumber(const QDate& day)
{
    return (day.year() % 100) * 10000 + day.month() * 100 + day.day();
}

int Ids::ticketDateNumber(qint64 ticket) { return int(ticket / 10000); }

// Tickets of 2000 to 2009 are stored without their leading zero.
QString Ids::ticketText(qint64 ticket) { return QStringLiteral("%1").arg(ticket, 10, 10, QLatin1Char('0')); }

QString Ids::ticketDayText(qint64 ticket) { return ticketText(ticket).left(6); }

// Widened before multiplying, since 991231 * 10000 does not fit in 32 bits.
qint64 Ids::firstTicketOf(const QDate& day) { return qint64(dateNumber(day)) * 10000 + 1; }
qint64 Ids::lastTicketOf(const QDate& day) { return qint64(dateNumber(day)) * 10000 + kMaxSerial; }

Ids::TicketRange Ids::ticketRange(const QDate& from, const QDate& to) { return {firstTicketOf(from), lastTicketOf(to)}; }

// Grid 12 gives 12001 to 12998.
Ids::GoodsRange Ids::goodsOfGrid(qint64 grid) { return {merchandiseNumber(grid, 1), merchandiseNumber(grid, 998)}; }
