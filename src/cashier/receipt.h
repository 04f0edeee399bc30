#pragma once
#include "cashier/salerules.h"
#include "data/money.h"
#include <QDateTime>

class ResultSet;

// The receipt (购物小票) of one paid ticket, printed on the receipt printer of
// the printer settings on roll paper. It is made from the ticket as the sale
// window stored it, never from the shared tempsale table, which another
// terminal's payment may have refilled meanwhile.
namespace Receipt {

struct Ticket {
    qint64 number = 0;
    QList<SaleRules::Line> lines; // as posted, in line order
    Money received;
    QString cashier; // user name of the login that took the money
    Payment::Parts payments; // none: cash

    Money due() const; // the sum of the lines' subtotals
};

// Rows with the receipt layout's columns (id, name, price, amount, discount,
// xj), as the texts printed.
ResultSet rows(const Ticket& ticket);

// Prints the receipt at once, without dialog. An empty text when it was
// printed; otherwise the message to show (a paper setting that is no usable
// number, a missing or failing printer), and nothing was printed.
QString print(const Ticket& ticket, const QDateTime& now = QDateTime::currentDateTime());

} // namespace Receipt
