/*
 * Paints sheets of goods labels as the pages of a Report. Both public builders wrap their source
 * in a function from index to Label and pass it to sheet(), which hands it to a LabelPages object.
 * Painting a page then works out which indexes fall on it, asks for each label and draws name,
 * price, bars and digits at the place labels.cpp gives.
 */
#include "queries/labelsheet.h"
#include "data/dataset.h"
#include "queries/barcode.h"
#include "lists/reporttext.h"
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>

namespace Labels {
namespace {

using ReportUnits::fromMm;

// Digits under the bars: a size that follows the bars' width.
constexpr double kDigitsPt = 7;

class LabelPages : public ReportPages {
public:
    LabelPages(Size size, Path path, int count, std::function<Label(int)> label)
        : m_size(size), m_path(path), m_count(count), m_label(std::move(label)), m_geometry(geometry(size, path))
    {
    }

    QString title() const override { return QStringLiteral("商品条形码"); }

    int pageCount() const override
    {
        // Rounds up so a part-filled page counts: at 20 labels a page, 21 labels give (21 + 19) /
        // 20 = 2 pages, and no labels give none.
        const int perPage = m_geometry.perRow * rowsPerPage();
        return (m_count + perPage - 1) / perPage;
    }

    QPageLayout pageLayout() const override
    {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    }

    // Drawn in dots of ReportUnits, as the reports are, so the fonts measure
    // the same on every device.
    void paintPage(QPainter& p, int page) const override
    {
        const double dpiY = p.device()->logicalDpiY();
        p.save();
        // From here one unit is one report dot on both axes; the restore at the end undoes this
        // for the caller's painter.
        p.scale(p.device()->logicalDpiX() / ReportUnits::Dpi, dpiY / ReportUnits::Dpi);
        p.setPen(Qt::black);
        // A point size is turned into pixels with the device's own resolution, and the painter
        // then scales it again. This factor cancels the first step: a 10 pt font measures 10 * Dpi
        // / 72 dots on any device.
        const double scale = ReportUnits::Dpi / dpiY;
        QFont text(ReportFontFamily);
        text.setPointSizeF(m_geometry.fontPt * scale);
        text.setHintingPreference(QFont::PreferNoHinting);
        QFont digits = text;
        digits.setPointSizeF(kDigitsPt * m_geometry.moduleScale * scale);

        const int perPage = m_geometry.perRow * rowsPerPage();
        // The index runs over the whole job, not the page, as place() expects. With 25 labels at
        // 20 a page, page 1 draws 20 to 24.
        for (int i = page * perPage, end = qMin(m_count, (page + 1) * perPage); i < end; ++i) {
            const Place at = place(i, m_size, m_path);
            paintLabel(p, text, digits, m_label(i), at.topLeftMm);
        }
        p.restore();
    }

private:
    void paintLabel(QPainter& p, const QFont& text, const QFont& digits, const Label& label, QPointF cellMm) const
    {
        const Geometry& g = m_geometry;
        const QPointF name = cellMm + g.nameMm, price = cellMm + g.priceMm, code = cellMm + g.barcodeMm;
        // The fonts are sized so that the device's metrics are in dots.
        p.setFont(text);
        const QFontMetricsF fm(text, p.device());
        const double lineH = fm.height();
        // The name keeps clear of the price.
        const double nameW = fromMm(price.x() - name.x() - 1);
        // On the standard label this leaves 24 - 3 - 1 = 20 mm; a longer name ends in an ellipsis
        // instead of running into the price.
        p.drawText(QRectF(fromMm(name.x()), fromMm(name.y()), nameW, lineH), Qt::AlignLeft | Qt::AlignTop,
                   fm.elidedText(label.name, Qt::ElideRight, nameW));
        // The price may use the rest of the cell, 50 - 24 = 26 mm on the standard label.
        p.drawText(QRectF(fromMm(price.x()), fromMm(price.y()), fromMm(g.pitchMm - g.priceMm.x()), lineH),
                   Qt::AlignLeft | Qt::AlignTop, label.price);

        // A number that cannot be encoded gives no bars; its text is still printed below.
        const Barcode::Bars bars = Barcode::code128(label.number);
        const double module = fromMm(Barcode::kModuleMm * g.moduleScale);
        const double x0 = fromMm(code.x()), y0 = fromMm(code.y());
        p.setFont(digits);
        const double digitsH = QFontMetricsF(digits, p.device()).height();
        // The geometry's bar height covers bars and digits together, so a taller digit font
        // shortens the bars and the block keeps its size.
        const double barsH = fromMm(g.barHeightMm) - digitsH;
        for (const QRectF& b : bars.bars)
            p.fillRect(QRectF(x0 + b.x() * module, y0 + b.y() * barsH, b.width() * module, b.height() * barsH),
                       Qt::black);
        // The digits are centred under the bars, in at least 20 mm, so a short symbol or one
        // without bars still leaves them room.
        const double width = qMax(bars.modules * module, fromMm(20));
        p.drawText(QRectF(x0, y0 + barsH, width, digitsH), Qt::AlignHCenter | Qt::AlignTop, label.number);
    }

    Size m_size;
    Path m_path;
    int m_count;
    std::function<Label(int)> m_label;
    Geometry m_geometry;
};

} // namespace

Report sheet(Size size, Path path, int count, std::function<Label(int)> label)
{
    // A negative count becomes an empty sheet.
    return Reports::pages(std::make_unique<LabelPages>(size, path, qMax(0, count), std::move(label)));
}

Report queryResultSheet(const Dataset& data, Size size)
{
    const ResultSet& rows = data.rows();
    const int id = rows.columnIndex(QStringLiteral("id")), name = rows.columnIndex(QStringLiteral("name")),
              price = rows.columnIndex(QStringLiteral("price"));
    // The columns are looked up once; a missing one has a negative index and leaves its part of
    // the label blank. The function holds references and runs when a page is painted, so the
    // dataset has to outlive the Report.
    return sheet(size, Path::QueryResult, data.rowCount(), [&data, &rows, id, name, price](int i) {
        const int row = data.rowAt(i);
        return Label{name < 0 ? QString() : rows.displayText(row, name),
                     price < 0 ? QString() : priceText(rows.number(row, price)),
                     id < 0 ? QString() : rows.displayText(row, id)};
    });
}

Report copiesSheet(const Label& label, int copies, Size size)
{
    // The label is captured by value, so the caller's own may go away before printing.
    return sheet(size, Path::Copies, copies, [label](int) { return label; });
}

} // namespace Labels
