/*
 * Gives prints one interface, whether they are a layout over rows or pages that draw themselves.
 * The constructor used decides whether d or m_pages is set, and the accessors choose by testing d.
 * Reports::preview() finds the layout, lets render() open the dataset and hands the Report to
 * ReportOutput.
 */
#include "lists/report.h"
#include "data/session.h"
#include "data/tform_dm.h"
#include "ui/dialogs.h"
#include "lists/reportengine.h"
#include "lists/reportoutput.h"
#include <QPageLayout>

Report::Report(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Report::Report(std::unique_ptr<ReportPages> pages) : m_pages(std::move(pages)) {}
// Defaulted here and not in the header, where Impl is incomplete and unique_ptr could not delete
// it.
Report::~Report() = default;
Report::Report(Report&&) noexcept = default;
Report& Report::operator=(Report&&) noexcept = default;

const ReportLayout& Report::layout() const
{
    static const ReportLayout none;
    return d ? d->layout : none;
}
// A moved-from Report has neither pointer set, so this must not be called on one.
int Report::pageCount() const { return d ? int(d->pageStart.size()) : m_pages->pageCount(); }
int Report::rowCount() const { return d ? d->rowCount() : 0; }
QString Report::title() const { return d ? d->title : m_pages->title(); }

QPageLayout Report::pageLayout() const
{
    if (!d)
        return m_pages->pageLayout();
    // ExactMatch keeps the roll's own size; Qt could otherwise take a standard size close to it.
    const QPageSize size = d->narrow
        ? QPageSize(d->pagePt, QString(), QPageSize::ExactMatch)
        : QPageSize(QPageSize::A4);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void Report::paintPage(QPainter& painter, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    if (d)
        d->paint(painter, page);
    else
        m_pages->paintPage(painter, page);
}

Report Reports::pages(std::unique_ptr<ReportPages> pages)
{
    return Report(std::move(pages));
}

Report Reports::render(const ReportLayout& layout, const ResultSet& rows, ReportOptions options)
{
    return Report(std::make_unique<Report::Impl>(layout, rows, std::move(options)));
}

Report Reports::render(const ReportLayout& layout, TForm_DM& dm, ReportOptions options)
{
    Dataset& data = dm.dataset(layout.dataset);
    if (!data.isOpen())
        data.open(dm.db());
    // Without an order of its own the print follows the grid: a title click
    // sorts the dataset, not the rows of its result.
    if (options.order.empty() && data.isSorted())
        options.order = data.orderedRows();
    return render(layout, data.rows(), std::move(options));
}

void Reports::preview(const QString& name, TForm_DM& dm, ReportOptions options, QWidget* parent)
{
    const ReportLayout* l = layout(name);
    Q_ASSERT(l);
    if (!l)
        return;
    // Tests for the key, not the text: an operator set to an empty string stays empty.
    if (!options.values.contains(ReportSlot::Operator))
        options.values.insert(ReportSlot::Operator, Session::current().userName);
    // Covers render() too, since opening a closed dataset can throw.
    try {
        const Report report = render(*l, dm, std::move(options));
        ReportOutput::get().preview(report, parent);
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
    }
}
