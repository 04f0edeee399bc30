#include "cashier/receipt.h"
#include "data/printersettings.h"
#include "data/resultset.h"
#include "queries/report.h"
#include "queries/reportoutput.h"

namespace Receipt {

namespace {
constexpr double kMmPerLine = 4;

QString yuan(Money m) { return m.text() + QStringLiteral("元"); }
} // namespace

Money Ticket::due() const
{
    Money sum;
    for (const SaleRules::Line& l : lines)
        sum = sum + l.subtotal;
    return sum;
}

ResultSet rows(const Ticket& ticket)
{
    ResultSet r({QStringLiteral("order_id"), QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("unit"),
                 QStringLiteral("price"), QStringLiteral("amount"), QStringLiteral("discount"), QStringLiteral("xj")});
    for (int i = 0; i < ticket.lines.size(); ++i) {
        const SaleRules::Line& l = ticket.lines[i];
        r.appendRow({qint64(i + 1), l.merchandiseId, l.name, l.unit, l.price, l.amount, l.discount,
                     l.subtotal.toDouble()});
    }
    return r;
}

QString print(const Ticket& ticket, const QDateTime& now)
{
    const PrinterSettings s = PrinterSettings::read();
    // The settings' length counts the lines and the column header.
    const NarrowPage page = s.narrowPage(int(ticket.lines.size()) + 1, kMmPerLine);
    if (!page.ok())
        return page.error;
    const ReportLayout* layout = Reports::layout(QStringLiteral("TForm_tempsale"));
    if (!layout)
        return QStringLiteral("小票没有打印：找不到小票的格式。");

    const Money due = ticket.due();
    ReportOptions o;
    o.values = {{ReportSlot::Title, s.corp + QStringLiteral("购物小票")},
                {ReportSlot::Ticket, QStringLiteral("单号:") + SaleRules::ticketText(ticket.number)},
                {ReportSlot::Total, yuan(due)},
                {ReportSlot::Paid, yuan(ticket.received)},
                {ReportSlot::Change, yuan(SaleRules::change(ticket.received, due))},
                {ReportSlot::Operator, ticket.cashier},
                {ReportSlot::Tel, s.tel}};
    o.pageMm = page.size;
    o.marginsMm = page.margins;
    o.printTime = now;
    const ResultSet lines = rows(ticket);
    const Report report = Reports::render(*layout, lines, o);
    QString error;
    if (!ReportOutput::get().print(report, s.printer, &error))
        return QStringLiteral("小票没有打印：") + error;
    return {};
}

} // namespace Receipt
