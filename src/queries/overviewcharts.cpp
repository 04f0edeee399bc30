/*
 * Turns the overview's figures into two bar charts, net sales by day and by merchant. Each public
 * function builds category names and amounts in matching order, and barChart() makes the series,
 * axes and fonts for both. The chart is returned without a parent, so the caller takes ownership
 * of it.
 */
#include "queries/overviewcharts.h"
#include "lists/reporttext.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QValueAxis>
#include <algorithm>

namespace OverviewCharts {

namespace {

QFont font(int points, bool bold = false)
{
    QFont f(ReportFontFamily, points);
    f.setBold(bold);
    return f;
}

// A bar chart of amounts over named categories, the value axis always
// showing zero so returns below it read as such.
QChart* barChart(const QString& title, const QString& categoryTitle, const QStringList& categories,
                 const QList<Money>& amounts)
{
    // The set passes to the series, and the series and both axes to the chart, so deleting the
    // chart frees them all.
    auto* set = new QBarSet(QStringLiteral("净销售额"));
    // Starting both at 0 keeps zero inside the range even when all amounts have the same sign.
    double low = 0, high = 0;
    for (const Money& m : amounts) {
        *set << m.toDouble();
        low = std::min(low, m.toDouble());
        high = std::max(high, m.toDouble());
    }
    auto* series = new QBarSeries;
    series->append(set);

    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(title);
    chart->setTitleFont(font(11, true));
    chart->legend()->setFont(font(9));
    chart->legend()->setVisible(false);
    chart->setAnimationOptions(QChart::NoAnimation);

    auto* x = new QBarCategoryAxis;
    x->append(categories);
    x->setTitleText(categoryTitle);
    x->setTitleFont(font(9));
    x->setLabelsFont(font(8));
    chart->addAxis(x, Qt::AlignBottom);
    // An axis has to be in the chart before a series is attached to it, and without attaching it
    // would not set the bars' scale.
    series->attachAxis(x);

    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("金额(元)"));
    y->setTitleFont(font(9));
    y->setLabelsFont(font(8));
    y->setLabelFormat(QStringLiteral("%.0f"));
    // Leaves a tenth of room beyond the longest bars: -200 and 1000 give -220 to 1100, which
    // applyNiceNumbers() then widens to round values. With nothing above zero the top is 1, so the
    // range is never empty.
    y->setRange(low * 1.1, high > 0 ? high * 1.1 : 1);
    y->applyNiceNumbers();
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    return chart;
}

} // namespace

QChart* days(const QList<Overview::DayNet>& days)
{
    QStringList categories;
    QList<Money> amounts;
    for (const Overview::DayNet& d : days) {
        // The year can be left out: thirty days in a row never repeat a month and day, so each bar
        // keeps its own category.
        categories << QStringLiteral("%1月%2日").arg(d.day.month()).arg(d.day.day());
        amounts << d.net;
    }
    QChart* chart = barChart(QStringLiteral("近30天净销售额"), QStringLiteral("日期"), categories, amounts);
    // Thirty dates stand upright side by side, whole.
    QAbstractAxis* x = chart->axes(Qt::Horizontal).first();
    // first() relies on barChart() having added exactly one horizontal axis.
    x->setLabelsAngle(-90);
    x->setTruncateLabels(false);
    return chart;
}

QChart* merchants(const QList<Overview::MerchantNet>& merchants)
{
    QStringList categories;
    QList<Money> amounts;
    for (const Overview::MerchantNet& m : merchants) {
        // Names may repeat; the number keeps each bar its own category.
        categories << QStringLiteral("%1(%2)").arg(m.name).arg(m.merchant);
        amounts << m.net;
    }
    return barChart(QStringLiteral("本月商家销售额前十名"), QStringLiteral("商家"), categories, amounts);
}

} // namespace OverviewCharts
