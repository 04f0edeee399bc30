#pragma once
#include "queries/overview.h"
#include "lists/report.h"
#include <QImage>
#include <vector>

class QWidget;

// The printed overview: the day's figures and counts as a two-column list,
// the charts as pictures below it.
namespace OverviewPrint {

const ReportLayout& layout();
// The rows of the list: 项目 and 数值.
ResultSet rows(const Overview::Page& page);
// Shows the print preview of the page with the charts.
void preview(const Overview::Page& page, std::vector<QImage> charts, QWidget* parent);

} // namespace OverviewPrint
