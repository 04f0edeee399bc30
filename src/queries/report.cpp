/*
 * Puts the public face on the report engine: a Report owns an Impl that holds the layout, title,
 * page starts and drawing, and its methods forward to it. The render() overload for a data module
 * gets its rows from the layout's dataset and passes them to the overload for plain rows, which
 * builds the Impl.
 */
#include "queries/report.h"
#include "data/tform_dm.h"
#include "queries/reportengine.h"
#include "queries/reportoutput.h"
#include <QPageLayout>

Report::Report(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Impl
// type.
Report::~Report() = default;
Report::Report(Report&&) noexcept = default;
Report& Report::operator=(Report&&) noexcept = default;

const ReportLayout& Report::layout() const { return d->layout; }
int Report::pageCount() const { return int(d->pageStart.size()); }
int Report::rowCount() const { return d->rowCount(); }
QString Report::title() const { return d->title; }

QPageLayout Report::pageLayout() const
{
    // ExactMatch keeps the narrow page at its computed length; Qt's default matching could replace
    // it with a standard size that is nearly equal.
    const QPageSize size = d->narrow
        ? QPageSize(d->pagePt, QString(), QPageSize::ExactMatch)
        : QPageSize(QPageSize::A4);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void Report::paintPage(QPainter& painter, int page) const
{
    if (page >= 0 && page < pageCount())
        d->paint(painter, page);
}

Report Reports::render(const ReportLayout& layout, const ResultSet& rows, ReportOptions options)
{
    return Report(std::make_unique<Report::Impl>(layout, rows, std::move(options)));
}

Report Reports::render(const ReportLayout& layout, TForm_DM& dm, ReportOptions options)
{
    Dataset& data = dm.dataset(layout.dataset);
    // A dataset that is already open is printed with the rows it holds, so a search result prints
    // as found.
    if (!data.isOpen())
        data.open(dm.db());
    return render(layout, data.rows(), std::move(options));
}

void Reports::preview(const QString& name, TForm_DM& dm, ReportOptions options, QWidget* parent)
{
    const ReportLayout* l = layout(name);
    Q_ASSERT(l);
    if (!l)
        return;
    const Report report = render(*l, dm, std::move(options));
    ReportOutput::get().preview(report, parent);
}
