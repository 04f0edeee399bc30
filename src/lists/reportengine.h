#pragma once
#include "lists/report.h"
#include "lists/reporttext.h"
#include <QSize>

class ResultSet;

// One print of a layout over rows. Making it lays the pages out: it measures
// every row once and keeps only where each page starts. Drawing a page lays
// that page's rows out again, so no text or height is kept per row or cell.
struct Report::Impl {
    Impl(const ReportLayout& layout, const ResultSet& rows, ReportOptions options);

    const ReportLayout& layout;
    const ResultSet& rows;
    ReportOptions options;
    QString title;
    bool narrow;
    TextMeasure measure;

    QSize pagePt;          // page size in points (what PDFs and printers get)
    double pageW, pageH;   // the same in dots
    QMarginsF margins;     // dots
    double width;          // printable width
    std::vector<double> colX, colW;
    std::vector<int> colIndex; // column of the result, -1 when it has none
    std::vector<int> pageStart; // first printed row of each page
    int summaryPage = 0;        // the page the summary closes
    struct Placed {
        int page;
        double y, height;
    };
    std::vector<Placed> imagePlace; // where each of options.images goes

    // Band heights that do not depend on the row or page.
    double headerH = 0, titleH = 0, captionsH = 0, summaryH = 0, footerH = 0;

    int rowCount() const;
    int rowAt(int printed) const;
    int pageEnd(int page) const;
    QString cellText(int row, int column) const;
    QString text(const ReportText& t, int page) const;

    double lineHeight(const ReportLine& line, int page) const;
    double bandHeight(const std::vector<ReportLine>& band, double minMm) const;
    double rowHeight(int row) const;
    double captionsHeight() const;

    void placeColumns();
    void paginate();
    void placeImages(double y, double top, double bottom);
    void sizeNarrowPage();

    void paint(QPainter& p, int page) const;
    double paintBand(QPainter& p, const ReportFonts& f, const std::vector<ReportLine>& band, double minMm,
                     double y, int page) const;
    void paintText(QPainter& p, const ReportFonts& f, const QString& s, ReportText::Style st, Qt::Alignment a,
                   double x0, double x1, double y, double h) const;

    mutable std::vector<TextMeasure::Line> scratch;
};
