#pragma once
#include "queries/overview.h"

class QChart;

// The overview's two bar charts, labelled in the shop's CJK font.
namespace OverviewCharts {

// One bar per day of the 30 days ending with the chosen day.
QChart* days(const QList<Overview::DayNet>& days);
// One bar per merchant, highest net first.
QChart* merchants(const QList<Overview::MerchantNet>& merchants);

} // namespace OverviewCharts
