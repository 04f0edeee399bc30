#pragma once
#include "merchants/statement.h"
#include "portal/html.h"
#include "portal/merchantgoods.h"

// The pages of the merchants' web service, made from the shop's own rules'
// results. Every value is escaped; nothing here reads the store.
namespace Pages {

// The login form with its anti-forgery token; `error` above it when given.
QByteArray login(const QString& csrf, const QString& number, const QString& error);

// 今日销售: the day's lines of every grid and the day's total.
QByteArray today(const Html::Viewer& v, const Statement::Sheet& s);

// 销售查询: the period's lines with totals per grid and overall; the form
// carries the period (and grid) asked for.
struct SalesAsked {
    QString from, to;     // as the form shows them (yyyy-MM-dd)
    std::optional<qint64> grid;
};
QByteArray sales(const Html::Viewer& v, const Statement::Sheet& s, const SalesAsked& asked);

// 我的商品: his goods with stock, sold and threshold; the low ones marked.
QByteArray goods(const Html::Viewer& v, const std::vector<MerchantGoods::Goods>& goods, const std::vector<qint64>& grids,
                 std::optional<qint64> grid);

// 租约与结算: his leases with start and end dates and days left (from `today`), and
// the settled and unsettled amounts.
QByteArray leases(const Html::Viewer& v, const Statement::Sheet& s, const QDate& today);

// 对账单: the period form whose answer is the statement's PDF.
QByteArray statementForm(const Html::Viewer& v, const QString& from, const QString& to);

// Money and quantities as the statement shows them.
QString money(Money m);
QString quantity(double q);
// A unit price as stored: two decimals at least, more when it has them
// (3.335 stays 3.335, so price x quantity x discount gives the subtotal shown).
QString price(double p);

} // namespace Pages
