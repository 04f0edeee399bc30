#pragma once
#include "data/db.h"
#include "data/money.h"
#include <QList>
#include <QString>
#include <optional>

// How a ticket is paid: one part per method, in whole cents. A part holds
// what the method took (negative for a refund) and the change given back;
// only cash gives change, and the parts of a ticket net to its total due.
namespace Payment {

struct Part {
    QString method;
    Money amount; // handed over by the customer; paid out when negative
    Money change; // given back in cash
    Money net() const { return amount - change; }
    bool operator==(const Part&) const = default;
};
using Parts = QList<Part>;

// An amount the cashier typed in a money box: digits, one point, at most
// two decimals (a leading "-" only when `signedAllowed`). On anything else,
// nullopt and *problem says why, naming the box by `label`.
std::optional<Money> readAmount(const QString& text, const QString& label, QString* problem, bool signedAllowed = false);

// The ticket paid by one method. Cash takes what was received and gives the
// rest back (a refund pays out the due, whatever passed hands); any other
// method takes the due exactly.
Parts single(const QString& method, Money due, Money received);

// 组合: the amounts typed by method (empty ones left out). Together they must
// cover the due, and only cash may go beyond its share: the excess is the
// change. A refund is made by one method. nullopt with *problem otherwise.
std::optional<Parts> split(const QList<std::pair<QString, Money>>& shares, Money due, QString* problem);

// Empty when the parts are a payment of a ticket of `due`: methods named once,
// change only from cash and not above what it took, signs as the due's, and
// the parts netting to the due. Otherwise the fault, for the log or a message.
QString problemOf(const Parts& parts, Money due);

// What the customer handed over, as the receipt prints it beside the change:
// every part's amount, except cash paid out on a refund, which is change.
Money handedOver(const Parts& parts);

// The payment rows stored with a ticket, in the order the till offers the
// methods (cash first): what the receipt of a ticket prints when the window
// cannot be sure that what it shows is what was stored.
Parts stored(Db& db, qint64 ticket);

// "现金 10.00元  微信 15.35元", as the receipt prints the methods.
QString text(const Parts& parts);

// The method a return is refunded by unless the cashier picks another: the
// method of the last ticket that sold the goods, when it was paid by one
// method; else cash (tickets from before payments were stored were cash).
QString refundMethod(Db& db, qint64 goods);

} // namespace Payment
