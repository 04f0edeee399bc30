/*
 * Turns a loaded statement into table rows and layout values, and from these into a report and a
 * PDF. rows() and values() draw on the same Sheet, so the table and the printed totals agree;
 * writePdf() and pdfData() both build the rows first and lay the report out over them.
 */
#include "merchants/statementprint.h"
#include "data/identifiers.h"
#include "data/money.h"
#include "mail/message.h"
#include "lists/reportoutput.h"
#include <QFile>
#include <QTemporaryDir>

namespace Statement {

namespace {
// The order of these nine columns is the order of the cells in rows() and addTotal(); change them
// together.
const QStringList kColumns = {QStringLiteral("铺位编号"), QStringLiteral("销售单编号"), QStringLiteral("销售日期"),
                              QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("数量"),
                              QStringLiteral("单价"), QStringLiteral("折扣"), QStringLiteral("小计")};

// The label stands in the goods name column; ticket, date, goods number, price and discount stay
// empty.
void addTotal(ResultSet& r, const QVariant& grid, const QString& label, double quantity, Money amount)
{
    r.appendRow({grid, {}, {}, {}, label, quantityText(quantity), {}, {}, amount.text()});
}
} // namespace

QString noSalesText() { return QStringLiteral("本期没有销售记录"); }

ResultSet rows(const Sheet& s)
{
    ResultSet r(kColumns);
    // A grid without sales in the period still gets its subtotal row, with zero totals.
    for (const GridPart& g : s.grids) {
        for (const Line& l : g.lines)
            r.appendRow({g.grid, Ids::ticketText(l.ticket),
                         l.moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), l.goods, l.goodsName,
                         quantityText(l.quantity), Money::fromDouble(l.price).text(), quantityText(l.discount),
                         l.subtotal.text()});
        addTotal(r, g.grid, QStringLiteral("铺位小计"), g.quantity, g.amount);
    }
    addTotal(r, {}, QStringLiteral("总计"), s.quantity, s.amount);
    return r;
}

QString leasesText(const Sheet& s)
{
    QStringList lines;
    // The first arg() fills %1, and the second, with three texts, fills %2 to %4 in one pass.
    for (const Lease& l : s.leases)
        lines << QStringLiteral("铺位 %1  %2  租金 %3 元  %4")
                     .arg(l.grid)
                     .arg(periodText(l.start, l.end), Money::fromDouble(l.rent).text(),
                          l.paid ? QStringLiteral("已付") : QStringLiteral("未付"));
    return lines.isEmpty() ? QStringLiteral("无") : lines.join(QLatin1Char('\n'));
}

// TotalAmount takes the quantity, TotalMoney the money. The notice is empty as soon as one grid
// has a line.
ReportValues values(const Sheet& s)
{
    return {{ReportSlot::Merchant, Ids::merchantText(s.merchant) + QLatin1Char(' ') + s.name},
            {ReportSlot::Period, periodText(s.from, s.to)},
            {ReportSlot::TotalAmount, quantityText(s.quantity)},
            {ReportSlot::TotalMoney, s.amount.text()},
            {ReportSlot::Settled, s.settled.text()},
            {ReportSlot::Unsettled, s.unsettled.text()},
            {ReportSlot::Leases, leasesText(s)},
            {ReportSlot::Notice, s.hasSales() ? QString() : noSalesText()}};
}

Report report(const Sheet& s, const ResultSet& rows)
{
    ReportOptions o;
    o.values = values(s);
    return Reports::render(*Reports::layout(kLayout), rows, o);
}

bool writePdf(const Sheet& s, const QString& fileName, QString* error)
{
    // Kept in a named variable because the report refers to the rows while the PDF is written.
    const ResultSet r = rows(s);
    return ReportOutput::get().pdf(report(s, r), fileName, error);
}

QByteArray pdfData(const Sheet& s, QString* error)
{
    // The directory removes itself on return, so the bytes are read into memory first. The file
    // object is declared later and therefore closes before the directory goes.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("statement.pdf"));
    const ResultSet r = rows(s);
    if (!writeReportPdf(report(s, r), file, error))
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace Statement
