#include "cashier/receipt.h"
#include "data/tillsettings.h"
#include "data/identifiers.h"
#include "data/printersettings.h"
#include "data/resultset.h"
#include "lists/report.h"
#include "lists/reportoutput.h"
#include "lists/reporttext.h"
#include <algorithm>

namespace Receipt {

namespace {
constexpr double kMmPerLine = 4;
// The roll's 7 pt text gets smaller by quarter points, down to 6 pt (still
// clear on a receipt printer), before a goods name is let wrap.
constexpr double kBodyPt = 7, kSmallestPt = 6, kStepPt = 0.25;
const QString kNameField = QStringLiteral("name");

using Style = ReportText::Style;

QString yuan(Money m) { return m.text() + QStringLiteral("元"); }

struct Fit {
    double scale = 1;
    std::vector<double> widths; // dots, by column
};

// The share of the width a text needs to stay on one line.
double needed(const TextMeasure& m, const QString& text, Style style)
{
    // A dot to spare: the engine's share of the width may round below it.
    return m.width(text, style) + 2 * ReportUnits::textPad(true) + 1;
}

// The width a column needs for its caption and its longest text on one line.
double columnWidth(const ReportColumn& column, const ResultSet& rows, const TextMeasure& m)
{
    double w = needed(m, column.caption, Style::Bold);
    for (int r = 0; r < rows.rowCount(); ++r)
        w = std::max(w, needed(m, rows.text(r, column.field), column.bold ? Style::Bold : Style::Body));
    return w;
}

// Every column but the name is as wide as its caption or its longest text,
// so a number never breaks across lines; the name takes the rest. While a
// name does not fit, the text gets smaller; at the smallest size it wraps.
Fit fitColumns(const ReportLayout& layout, const ResultSet& rows, double width)
{
    for (double pt = kBodyPt;; pt -= kStepPt) {
        const TextMeasure m(true, pt / kBodyPt);
        Fit fit{pt / kBodyPt, {}};
        double others = 0, name = 0;
        for (const ReportColumn& c : layout.columns) {
            fit.widths.push_back(columnWidth(c, rows, m));
            (c.field == kNameField ? name : others) += fit.widths.back();
        }
        if (others + name <= width || pt <= kSmallestPt) {
            const double least = needed(m, QStringLiteral("名"), Style::Body);
            for (size_t c = 0; c < layout.columns.size(); ++c) {
                if (layout.columns[c].field == kNameField)
                    fit.widths[c] = std::max(width - others, least);
            }
            return fit;
        }
    }
}

QString printed(const ReportText& t, const ReportValues& values) { return t.text + values.value(t.slot) + t.after; }

// A line of texts that do not all fit their shares gets a line for each,
// across the width, so that an amount stays whole with its label and "元".
std::vector<ReportLine> stacked(const std::vector<ReportLine>& band, const ReportValues& values, double scale,
                                double width)
{
    const TextMeasure m(true, scale);
    std::vector<ReportLine> out;
    for (const ReportLine& line : band) {
        const bool fits = std::all_of(line.begin(), line.end(), [&](const ReportText& t) {
            return needed(m, printed(t, values), t.style) <= (t.to - t.from) * width;
        });
        if (fits) {
            out.push_back(line);
            continue;
        }
        for (ReportText t : line) {
            t.from = 0;
            t.to = 1;
            out.push_back({t});
        }
    }
    return out;
}

// The printable width of the roll in dots, as the report engine takes it.
double printableWidth(const NarrowPage& page)
{
    const double pageWidth = ReportUnits::fromPt(ReportUnits::pagePoints(page.size).width());
    return pageWidth - ReportUnits::fromMm(page.margins.left() + page.margins.right());
}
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
        r.appendRow({qint64(i + 1), QString::number(l.merchandiseId), l.name, l.unit, Money::fromDouble(l.price).text(),
                     shortestNumber(l.amount), shortestNumber(l.discount), l.subtotal.text()});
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
                {ReportSlot::Ticket, QStringLiteral("单号:") + Ids::ticketText(ticket.number)},
                {ReportSlot::Total, yuan(due)},
                {ReportSlot::Paid, yuan(ticket.received)},
                {ReportSlot::Change, yuan(SaleRules::change(ticket.received, due))},
                {ReportSlot::Operator, ticket.cashier},
                {ReportSlot::Tel, s.tel}};
    // A ticket paid otherwise than in cash alone says how, on a line of its own.
    const bool cashAlone = ticket.payments.isEmpty()
        || (ticket.payments.size() == 1 && ticket.payments.first().method == TillSettings::Cash);
    if (!cashAlone)
        o.values.insert(ReportSlot::Methods, Payment::text(ticket.payments));
    o.pageMm = page.size;
    o.marginsMm = page.margins;
    o.printTime = now;
    const ResultSet lines = rows(ticket);
    // This ticket's layout: columns sized to its texts, the text as large as
    // they allow.
    ReportLayout fitted = *layout;
    const double width = printableWidth(page);
    const Fit fit = fitColumns(fitted, lines, width);
    for (size_t c = 0; c < fitted.columns.size(); ++c)
        fitted.columns[c].weight = fit.widths[c];
    fitted.summary = stacked(fitted.summary, o.values, fit.scale, width);
    o.fontScale = fit.scale;
    const Report report = Reports::render(fitted, lines, o);
    QString error;
    if (!ReportOutput::get().print(report, s.printer, &error))
        return QStringLiteral("小票没有打印：") + error;
    return {};
}

} // namespace Receipt
