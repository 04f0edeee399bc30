#pragma once
#include <QDate>
#include <QString>

// The shop's numbering schemes.
namespace Ids {
QString merchantText(qint64 id);                    // 7 -> "00007"
int gridNumber(int area, int sequence);             // area * 1000 + sequence
qint64 gridOfMerchandise(qint64 merchandiseId);     // number / 1000, truncated
qint64 merchandiseNumber(qint64 grid, int serial);  // grid * 1000 + serial
int dateNumber(const QDate& day);                   // yymmdd as a number: 2008-09-06 -> 80906
int ticketDateNumber(qint64 ticket);                // ticket / 10000, truncated
QString ticketText(qint64 ticket);                  // 901150001 -> "0901150001": ten digits, as shown
QString ticketDayText(qint64 ticket);               // 901150001 -> "090115": the ticket's yymmdd

// Ticket numbers are the day's yymmdd followed by a four-digit serial from
// 0001; the serial 0000 is never given out. Every statement that reads the
// lines of some days reads this range of the key on list_id.
constexpr int kMaxSerial = 9999;                    // tickets a day
qint64 firstTicketOf(const QDate& day);             // yymmdd0001
qint64 lastTicketOf(const QDate& day);              // yymmdd9999
struct TicketRange {
    qint64 first = 0;
    qint64 last = 0;
};
// The tickets of the days from..to, both included (empty when from > to).
TicketRange ticketRange(const QDate& from, const QDate& to);

// The goods numbers of a grid, grid * 1000 + 1 to grid * 1000 + 998: every
// query of a grid's goods takes its range from here.
struct GoodsRange {
    qint64 first = 0;
    qint64 last = 0;
};
GoodsRange goodsOfGrid(qint64 grid);
}
