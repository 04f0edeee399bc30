#include "lists/reportengine.h"
#include "data/identifiers.h"
#include "data/money.h"
#include "data/resultset.h"
#include <QPageLayout>
#include <QPainter>
#include <QPaintDevice>
#include <cmath>
#include <numeric>

using namespace ReportUnits;

namespace {

// Room between an element's text and the edges of its share of the width,
// and above and below the lines of a band or row.
double hPad(bool narrow) { return textPad(narrow); }
double vPad(bool narrow) { return fromMm(narrow ? 0.3 : 1.0); }

QString withoutBreaks(QString s)
{
    s.remove(QChar::LineSeparator);
    return s;
}

} // namespace

Report::Impl::Impl(const ReportLayout& l, const ResultSet& r, ReportOptions o)
    : layout(l), rows(r), options(std::move(o)), narrow(l.frame == ReportLayout::Frame::Narrow),
      measure(narrow, narrow ? options.fontScale : 1)
{
    if (options.printTime.isNull())
        options.printTime = QDateTime::currentDateTime();
    const QString replaced = options.values.value(ReportSlot::Title);
    title = replaced.isEmpty() ? options.values.value(ReportSlot::Subject) + layout.title : replaced;

    if (narrow) {
        // Without a size from the window: the 58 mm roll the shop's printer
        // settings default to (the 48 mm design width cuts off numbers).
        const QSizeF size = options.pageMm.width() > 0 ? options.pageMm : QSizeF(58, 0);
        pagePt = pagePoints(size);
        margins = QMarginsF(fromMm(options.marginsMm.left()), fromMm(options.marginsMm.top()),
                            fromMm(options.marginsMm.right()), fromMm(options.marginsMm.bottom()));
    } else {
        pagePt = QPageSize(QPageSize::A4).sizePoints();
        margins = QMarginsF(fromMm(10), fromMm(10), fromMm(10), fromMm(10));
    }
    pageW = fromPt(pagePt.width());
    pageH = fromPt(pagePt.height());
    // A page narrower than its margins still gets a sliver to write in, so
    // nothing divides by zero; the printing window refuses such settings.
    width = std::max(pageW - margins.left() - margins.right(), fromMm(1));

    placeColumns();
    headerH = bandHeight(layout.pageHeader, layout.pageHeaderMm);
    titleH = bandHeight(layout.titleBand, layout.titleMm);
    captionsH = captionsHeight();
    summaryH = bandHeight(layout.summary, layout.summaryMm);
    footerH = bandHeight(layout.pageFooter, layout.footerMm);
    if (narrow)
        sizeNarrowPage();
    else
        paginate();
}

int Report::Impl::rowCount() const
{
    return options.order.empty() ? rows.rowCount() : int(options.order.size());
}

int Report::Impl::rowAt(int printed) const
{
    return options.order.empty() ? printed : options.order[size_t(printed)];
}

int Report::Impl::pageEnd(int page) const
{
    return page + 1 < int(pageStart.size()) ? pageStart[size_t(page) + 1] : rowCount();
}

QString Report::Impl::cellText(int row, int column) const
{
    const int c = colIndex[size_t(column)];
    if (c < 0)
        return {};
    const ResultSet::Kind kind = rows.kind(row, c);
    const ReportColumn::Format format = layout.columns[size_t(column)].format;
    if (format == ReportColumn::Format::Money) {
        if (kind == ResultSet::Kind::Null)
            return Money().text(); // no amount yet: 0.00, as the grids show it
        if (kind == ResultSet::Kind::Integer || kind == ResultSet::Kind::Real)
            return Money::fromDouble(rows.number(row, c)).text();
    }
    if (format == ReportColumn::Format::Merchant && kind == ResultSet::Kind::Integer)
        return Ids::merchantText(rows.integer(row, c));
    return rows.displayText(row, c);
}

QString Report::Impl::text(const ReportText& t, int page) const
{
    QString value;
    if (t.slot == ReportField::Title)
        value = title;
    else if (t.slot == ReportField::Count)
        value = QString::number(rowCount());
    else if (t.slot == ReportField::Page)
        value = QString::number(page + 1);
    else if (t.slot == ReportField::DateTime)
        value = options.printTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    else if (t.slot == ReportField::Date)
        value = options.printTime.toString(QStringLiteral("yyyy-MM-dd"));
    else if (!t.slot.isEmpty())
        value = options.values.value(t.slot);
    if (t.onlyWithValue && !options.values.contains(t.slot))
        return {};
    return t.text + value + t.after;
}

// A number cut across two lines reads as two numbers ("1000100" over "1"),
// so a column of numbers is at least as wide as its longest one; the other
// columns share what is left by their weights, and wrap.
void Report::Impl::placeColumns()
{
    const size_t n = layout.columns.size();
    for (const ReportColumn& c : layout.columns)
        colIndex.push_back(rows.columnIndex(c.field));
    std::vector<double> least(n, 0);
    for (size_t c = 0; c < n; ++c) {
        const int field = colIndex[c];
        if (field < 0)
            continue;
        const ReportText::Style style = layout.columns[c].bold ? ReportText::Style::Bold : ReportText::Style::Body;
        QString longest;
        for (int printed = 0; printed < rowCount(); ++printed) {
            const int row = rowAt(printed);
            const ResultSet::Kind kind = rows.kind(row, field);
            if (kind != ResultSet::Kind::Integer && kind != ResultSet::Kind::Real)
                continue;
            const QString t = cellText(row, int(c));
            if (t.size() > longest.size())
                longest = t;
        }
        measure.wrap(longest, style, width, scratch);
        if (!scratch.empty())
            least[c] = scratch.front().width + 2 * hPad(narrow);
    }
    // Numbers too long for any page (the roll's receipt holds six columns on
    // 48 mm) keep no more than most of the width between them, and wrap.
    const double allLeast = std::accumulate(least.begin(), least.end(), 0.0);
    if (allLeast > 0.8 * width)
        for (double& l : least)
            l *= 0.8 * width / allLeast;
    // Columns held at their least width leave the rest to the others, until
    // every column gets at least its least width (or nothing is left).
    std::vector<bool> held(n, false);
    colW.assign(n, 0);
    for (bool changed = true; changed;) {
        changed = false;
        double free = width, weights = 0;
        for (size_t c = 0; c < n; ++c) {
            if (held[c])
                free -= least[c];
            else
                weights += layout.columns[c].weight;
        }
        for (size_t c = 0; c < n; ++c) {
            colW[c] = held[c] ? least[c] : std::max(0.0, free) * layout.columns[c].weight / std::max(weights, 1e-9);
            if (!held[c] && colW[c] < least[c]) {
                held[c] = true;
                changed = true;
            }
        }
    }
    double x = margins.left();
    for (size_t c = 0; c < n; ++c) {
        colX.push_back(x);
        x += colW[c];
    }
}

// A line whose every text is left out for want of its value takes no room.
double Report::Impl::lineHeight(const ReportLine& line, int page) const
{
    double h = 0;
    for (const ReportText& t : line) {
        if (t.onlyWithValue && !options.values.contains(t.slot))
            continue;
        const double w = (t.to - t.from) * width - 2 * hPad(narrow);
        measure.wrap(text(t, page), t.style, w, scratch);
        h = std::max(h, std::max<double>(1, scratch.size()) * measure.lineSpacing(t.style));
    }
    return h;
}

double Report::Impl::bandHeight(const std::vector<ReportLine>& band, double minMm) const
{
    if (band.empty())
        return 0;
    double h = 2 * vPad(narrow);
    for (const ReportLine& line : band)
        h += lineHeight(line, 0);
    return std::max(h, fromMm(minMm));
}

double Report::Impl::captionsHeight() const
{
    double h = 0;
    for (size_t c = 0; c < layout.columns.size(); ++c) {
        measure.wrap(layout.columns[c].caption, ReportText::Style::Bold, colW[c] - 2 * hPad(narrow), scratch);
        h = std::max(h, double(scratch.size()) * measure.lineSpacing(ReportText::Style::Bold));
    }
    return std::max(h + 2 * vPad(narrow), fromMm(layout.columnHeaderMm));
}

double Report::Impl::rowHeight(int row) const
{
    double h = 0;
    for (size_t c = 0; c < layout.columns.size(); ++c) {
        const ReportText::Style style = layout.columns[c].bold ? ReportText::Style::Bold : ReportText::Style::Body;
        measure.wrap(cellText(row, int(c)), style, colW[c] - 2 * hPad(narrow), scratch);
        h = std::max(h, std::max<double>(1, scratch.size()) * measure.lineSpacing(style));
    }
    return std::max(h + 2 * vPad(narrow), fromMm(layout.detailMm));
}

// Rows go on a page while they fit above the footer; a row never splits, and
// the summary follows the last row, on a page of its own when it must.
void Report::Impl::paginate()
{
    const double bottom = pageH - margins.bottom() - footerH;
    const double top = margins.top() + headerH + captionsH;
    pageStart = {0};
    double y = top + titleH;
    const int n = rowCount();
    for (int i = 0; i < n; ++i) {
        const double h = rowHeight(rowAt(i));
        if (y + h > bottom && pageStart.back() != i) {
            pageStart.push_back(i);
            y = top;
        }
        y += h;
    }
    if (y + summaryH > bottom) {
        pageStart.push_back(n);
        y = top;
    }
    summaryPage = int(pageStart.size()) - 1;
    placeImages(y + summaryH, top, bottom);
}

// Each picture keeps its proportions at the printable width, shrunk to one
// page's height when taller.
void Report::Impl::placeImages(double y, double top, double bottom)
{
    for (const QImage& image : options.images) {
        if (image.isNull() || image.width() == 0)
            continue;
        const double h = std::min(width * image.height() / image.width(), bottom - top);
        if (y + h > bottom) {
            pageStart.push_back(rowCount());
            y = top;
        }
        imagePlace.push_back({int(pageStart.size()) - 1, y, h});
        y += h;
    }
}

// Roll paper: one page, at least the length the window asks for and as long
// as its content needs.
void Report::Impl::sizeNarrowPage()
{
    pageStart = {0};
    double content = headerH + titleH + captionsH + summaryH + footerH;
    for (int i = 0, n = rowCount(); i < n; ++i)
        content += rowHeight(rowAt(i));
    const double needed = content + margins.top() + margins.bottom();
    pagePt.setHeight(std::max(pagePt.height(), int(std::ceil(needed * 72 / Dpi))));
    pageH = fromPt(pagePt.height());
}

void Report::Impl::paintText(QPainter& p, const ReportFonts& f, const QString& s, ReportText::Style st,
                             Qt::Alignment a, double x0, double x1, double y, double h) const
{
    const double pad = hPad(narrow);
    measure.wrap(s, st, x1 - x0 - 2 * pad, scratch);
    if (scratch.empty())
        return;
    const double ls = measure.lineSpacing(st);
    double base = y + (h - ls * double(scratch.size())) / 2 + measure.ascent(st);
    p.setFont(f.of(st));
    for (const TextMeasure::Line& line : scratch) {
        double x = x0 + pad;
        if (a & Qt::AlignRight)
            x = x1 - pad - line.width;
        else if (a & Qt::AlignHCenter)
            x = (x0 + x1 - line.width) / 2;
        p.drawText(QPointF(x, base), withoutBreaks(s.mid(line.start, line.length)));
        base += ls;
    }
}

double Report::Impl::paintBand(QPainter& p, const ReportFonts& f, const std::vector<ReportLine>& band,
                               double minMm, double y, int page) const
{
    const double h = bandHeight(band, minMm);
    double content = 0;
    for (const ReportLine& line : band)
        content += lineHeight(line, page);
    double ly = y + (h - content) / 2;
    for (const ReportLine& line : band) {
        const double lh = lineHeight(line, page);
        for (const ReportText& t : line)
            paintText(p, f, text(t, page), t.style, t.align, margins.left() + t.from * width,
                      margins.left() + t.to * width, ly, lh);
        ly += lh;
    }
    return h;
}

void Report::Impl::paint(QPainter& p, int page) const
{
    const double dpiX = p.device()->logicalDpiX(), dpiY = p.device()->logicalDpiY();
    p.save();
    p.scale(dpiX / Dpi, dpiY / Dpi);
    p.setPen(Qt::black);
    const ReportFonts fonts(narrow, dpiY, narrow ? options.fontScale : 1);

    double y = margins.top();
    y += paintBand(p, fonts, layout.pageHeader, layout.pageHeaderMm, y, page);
    if (page == 0)
        y += paintBand(p, fonts, layout.titleBand, layout.titleMm, y, page);
    for (size_t c = 0; c < layout.columns.size(); ++c)
        paintText(p, fonts, layout.columns[c].caption, ReportText::Style::Bold, layout.columns[c].align, colX[c],
                  colX[c] + colW[c], y, captionsH);
    y += captionsH;
    if (!layout.columns.empty())
        p.drawLine(QPointF(margins.left(), y), QPointF(margins.left() + width, y));
    for (int i = pageStart[size_t(page)], end = pageEnd(page); i < end; ++i) {
        const int row = rowAt(i);
        const double h = rowHeight(row);
        for (size_t c = 0; c < layout.columns.size(); ++c) {
            const ReportColumn& col = layout.columns[c];
            paintText(p, fonts, cellText(row, int(c)), col.bold ? ReportText::Style::Bold : ReportText::Style::Body,
                      col.align, colX[c], colX[c] + colW[c], y, h);
        }
        y += h;
    }
    if (page == summaryPage)
        paintBand(p, fonts, layout.summary, layout.summaryMm, y, page);
    size_t shown = 0;
    for (const QImage& image : options.images) {
        if (image.isNull() || image.width() == 0)
            continue;
        if (shown == imagePlace.size())
            break; // a narrow frame places none
        const Placed& at = imagePlace[shown++];
        if (at.page != page)
            continue;
        const double w = at.height * image.width() / image.height();
        p.drawImage(QRectF(margins.left() + (width - w) / 2, at.y, w, at.height), image);
    }
    paintBand(p, fonts, layout.pageFooter, layout.footerMm, pageH - margins.bottom() - footerH, page);
    p.restore();
}
