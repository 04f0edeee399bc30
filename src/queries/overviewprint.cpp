/*
 * Builds the printed overview from an Overview::Page and shows it in the print preview. rows()
 * flattens the day's figures and counts into a result set of item and value, layout() describes
 * the sheet around it, and preview() joins the two with the charts and the current user's name.
 * The column names 项目 and 数值 tie rows() to the layout's columns, so they must change together.
 */
#include "queries/overviewprint.h"
#include "data/resultset.h"
#include "data/session.h"
#include "lists/reportoutput.h"

namespace OverviewPrint {

namespace {

ReportText element(const QString& fixed, const QString& slot, double from, double to, Qt::Alignment align,
                   ReportText::Style style = ReportText::Style::Body)
{
    ReportText t;
    t.text = fixed;
    t.slot = slot;
    t.from = from;
    t.to = to;
    t.align = align;
    t.style = style;
    return t;
}

ReportLayout makeLayout()
{
    ReportLayout l;
    l.name = QStringLiteral("TForm_overviewrep");
    l.title = QStringLiteral("经营概况");
    l.pageHeader = {{element(QStringLiteral("操作员  "), ReportSlot::Operator, 0.5, 1, Qt::AlignRight)},
                    {element(QStringLiteral("打印时间  "), ReportField::DateTime, 0.5, 1, Qt::AlignRight)}};
    l.pageHeaderMm = 15.6;
    // The fixed text is empty, so the band shows just what the title slot supplies.
    l.titleBand = {{element({}, ReportField::Title, 0.25, 0.75, Qt::AlignHCenter, ReportText::Style::Title)}};
    l.titleMm = 10.6;
    ReportColumn item, value;
    item.caption = QStringLiteral("项目");
    item.field = QStringLiteral("项目");
    value.caption = QStringLiteral("数值");
    value.field = QStringLiteral("数值");
    value.align = Qt::AlignRight;
    l.columns = {item, value};
    l.columnHeaderMm = 8.5;
    l.detailMm = 7;
    l.pageFooter = {{element(QStringLiteral("第 "), ReportField::Page, 0, 1, Qt::AlignHCenter)}};
    // The page number stands between the two fixed texts: page 3 prints as 第 3 页.
    l.pageFooter[0][0].after = QStringLiteral(" 页");
    l.footerMm = 8.5;
    return l;
}

} // namespace

const ReportLayout& layout()
{
    // Made on the first call and kept for the rest of the run, so the returned reference can be
    // held by a Report.
    static const ReportLayout l = makeLayout();
    return l;
}

ResultSet rows(const Overview::Page& page)
{
    ResultSet r(QStringList{QStringLiteral("项目"), QStringLiteral("数值")});
    const auto add = [&r](const QString& item, const QString& value) { r.appendRow({item, value}); };
    const Overview::DayFigures& f = page.figures;
    add(QStringLiteral("日期"), page.day.toString(QStringLiteral("yyyy-MM-dd")));
    add(QStringLiteral("小票数"), QString::number(f.tickets));
    add(QStringLiteral("销售笔数"), QString::number(f.lines));
    add(QStringLiteral("销售金额"), f.sold.text());
    add(QStringLiteral("退货金额"), f.returned.text());
    add(QStringLiteral("净销售额"), f.net().text());
    // The number of rows varies with the day: six fixed rows, one for each method, then three
    // counts. Two methods give eleven rows.
    for (const Overview::MethodNet& m : f.methods)
        add(m.method, m.net.text());
    add(QStringLiteral("7天内到期的租约"), QString::number(page.counts.expiring));
    add(QStringLiteral("需要补货的商品"), QString::number(page.counts.restock));
    add(QStringLiteral("空铺"), QString::number(page.counts.vacant));
    return r;
}

void preview(const Overview::Page& page, std::vector<QImage> charts, QWidget* parent)
{
    // Must stay declared before the report: render() needs rows that outlive the Report, and
    // locals are destroyed in reverse order.
    const ResultSet list = rows(page);
    ReportOptions options;
    options.values[ReportSlot::Operator] = Session::current().userName;
    options.images = std::move(charts);
    const Report report = Reports::render(layout(), list, std::move(options));
    ReportOutput::get().preview(report, parent);
}

} // namespace OverviewPrint
