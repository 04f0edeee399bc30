/*
 * Turns a shift's figures into rows of item and amount, and prints them as a slip. The sales part
 * and the drawer part are built separately and joined by rows(), which print() feeds to a report
 * layout before handing the result to the output. No state is kept between calls, and a failure
 * comes back as text for the caller to show.
 */
#include "cashier/shiftslip.h"
#include "data/tillsettings.h"
#include "data/printersettings.h"
#include "lists/report.h"
#include "lists/reportoutput.h"

namespace ShiftSlip {

namespace {
constexpr double kMmPerLine = 4;
QString moment(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }
} // namespace

namespace {
ResultSet itemRows() { return ResultSet(QStringList{QStringLiteral("item"), QStringLiteral("amount")}); }
} // namespace

ResultSet salesRows(const ShiftRules::Figures& f)
{
    ResultSet r = itemRows();
    const auto add = [&r](const QString& item, const QString& amount) { r.appendRow({item, amount}); };
    add(QStringLiteral("销售单数"), QString::number(f.tickets));
    add(QStringLiteral("售出金额"), f.sold.text());
    add(QStringLiteral("退货金额"), f.returned.text());
    add(QStringLiteral("净额"), f.net().text());
    // One row for each entry in methods, so the length varies: with three methods this part has 4
    // + 3 = 7 rows, and rows() returns 12 with the drawer's five.
    for (const ShiftRules::MethodTotal& m : f.methods)
        add(m.method, m.net().text());
    return r;
}

ResultSet cashRows(const ShiftRules::Figures& f)
{
    ResultSet r = itemRows();
    const auto add = [&r](const QString& item, const QString& amount) { r.appendRow({item, amount}); };
    const ShiftRules::MethodTotal cash = f.method(TillSettings::Cash);
    add(QStringLiteral("备用金"), f.openingFloat.text());
    add(QStringLiteral("现金收入"), cash.received.text());
    add(QStringLiteral("找零"), cash.change.text());
    add(QStringLiteral("现金退款"), cash.refunded.text());
    add(QStringLiteral("应有现金"), f.cashExpected().text());
    return r;
}

ResultSet rows(const ShiftRules::Figures& f)
{
    ResultSet r = salesRows(f);
    const ResultSet cash = cashRows(f);
    // Copying by position works because both parts get their two columns from itemRows().
    for (int i = 0; i < cash.rowCount(); ++i)
        r.appendRow({cash.value(i, 0), cash.value(i, 1)});
    return r;
}

QString differenceText(Money difference)
{
    // The word carries the sign, so a shortage is negated: -0.83 gives 0.83 after the word.
    if (difference < Money())
        return QStringLiteral("短款 ") + (Money() - difference).text();
    if (difference > Money())
        return QStringLiteral("长款 ") + difference.text();
    return difference.text();
}

QString print(const Slip& slip, bool a4)
{
    const ResultSet lines = rows(slip.figures);
    const ReportLayout* layout = Reports::layout(a4 ? QStringLiteral("TForm_shiftrepA4") : QStringLiteral("TForm_shiftrep"));
    if (!layout)
        return QStringLiteral("交班单没有打印：找不到交班单的格式。");
    ReportOptions o;
    // Both texts go into one arg() call, so a "%2" inside the terminal's name is not replaced in
    // turn.
    o.values = {{ReportSlot::Title, slip.confirmed ? QStringLiteral("交班单") : QStringLiteral("交班单(未确认)")},
                {ReportSlot::Terminal, QStringLiteral("收银台:%1  收银员:%2").arg(slip.shift.terminal, slip.shift.operatorName)},
                {ReportSlot::Hours, QStringLiteral("%1 至 %2").arg(moment(slip.shift.opened), moment(slip.until))}};
    // An amount not yet counted gets no entry at all, rather than a zero that would read as an
    // empty drawer.
    if (slip.counted)
        o.values.insert(ReportSlot::Counted, slip.counted->text() + QStringLiteral("元"));
    if (slip.difference)
        o.values.insert(ReportSlot::Difference, differenceText(*slip.difference) + QStringLiteral("元"));
    // Taken from the slip, not the clock, so printing the same slip again shows the same time.
    o.printTime = slip.until;
    const PrinterSettings s = PrinterSettings::read();
    QString printer;
    // For A4 the printer name stays empty and the page options keep their defaults.
    if (!a4) {
        // The slip's items, its three heading lines and two closing lines.
        const NarrowPage page = s.narrowPage(int(lines.rowCount()) + 6, kMmPerLine);
        if (!page.ok())
            return page.error;
        o.pageMm = page.size;
        o.marginsMm = page.margins;
        printer = s.printer;
    }
    const Report report = Reports::render(*layout, lines, o);
    QString error;
    if (!ReportOutput::get().print(report, printer, &error))
        return QStringLiteral("交班单没有打印：") + error;
    return {};
}

} // namespace ShiftSlip
