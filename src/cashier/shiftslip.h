#pragma once
#include "cashier/shiftrules.h"
#include "data/resultset.h"
#include <optional>

// The closing slip (交班单) of a shift: its figures as items and amounts, as
// the closing window lists them and the printer prints them.
namespace ShiftSlip {

// Rows "item" and "amount" (texts): tickets, sold, returned, net, each
// method's net, then the cash in the drawer: float, taken, change, refunds
// and what should be there.
ResultSet rows(const ShiftRules::Figures& f);
// The two parts of those rows: the sales and the methods; the drawer.
ResultSet salesRows(const ShiftRules::Figures& f);
ResultSet cashRows(const ShiftRules::Figures& f);

// A difference as the cashier reads it: "短款 0.83" when the drawer holds
// less than it should, "长款 1.20" when more, "0.00" when it agrees.
QString differenceText(Money difference);

struct Slip {
    ShiftRules::Shift shift;
    ShiftRules::Figures figures;
    std::optional<Money> counted, difference; // once counted
    bool confirmed = false;                   // a closing stored; otherwise an interim report
    QDateTime until;                          // the closing, or the moment of the interim report
};

// Prints the slip at once: on the receipt printer of the printer settings,
// or on A4 on the default printer. An empty text when printed, else the
// message to show.
QString print(const Slip& slip, bool a4);

} // namespace ShiftSlip
