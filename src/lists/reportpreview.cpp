/*
 * Shows a report on screen as a scrollable column of pages, inside a modal window with a tool bar.
 * The scroll bars hold the position: navigation and zoom set their values, a changed value
 * repaints the viewport and emits the current page, and the window answers that signal by renewing
 * its position label. Page positions are computed from the page height plus the gap, so painting,
 * paging and the scroll range must keep using the same formula. Printing and PDF export start from
 * the report again, not from what is on screen.
 */
#include "lists/reportpreview.h"
#include "lists/report.h"
#include "lists/reportoutput.h"
#include "ui/dialogs.h"
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const double Gap = 12; // pixels between pages
}

// Keeps a reference to the report, which must outlive the view.
ReportPageView::ReportPageView(const Report& report, QWidget* parent)
    : QAbstractScrollArea(parent), m_report(report)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    updateRange();
}

QSizeF ReportPageView::pageSize() const
{
    // Points become pixels at the screen's resolution: a page 595 points wide at 96 dpi and zoom 1
    // is 595 * 96 / 72, about 793 pixels.
    const QSizeF pt = m_report.pageLayout().fullRectPoints().size();
    return pt * (logicalDpiX() / 72.0) * m_zoom;
}

double ReportPageView::pitch() const { return pageSize().height() + Gap; }

void ReportPageView::setZoom(double zoom)
{
    // The position is kept in pages, not pixels, so the same spot stays at the top. With a pitch
    // of 812 a value of 1218 is 1.5 pages; if the new pitch is 1612, the value becomes 2418.
    const double at = verticalScrollBar()->value() / pitch();
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    // Must precede setValue, because a scroll bar cuts values to its current range.
    updateRange();
    verticalScrollBar()->setValue(int(at * pitch()));
    // Needed when the scroll value does not change, as at the very top, since scrollContentsBy is
    // not called then.
    viewport()->update();
}

void ReportPageView::fitWidth()
{
    // The page width at zoom 1, so the quotient below is the zoom itself; one gap is left free on
    // each side.
    const double w = m_report.pageLayout().fullRectPoints().width() * logicalDpiX() / 72.0;
    setZoom((viewport()->width() - 2 * Gap) / w);
}

int ReportPageView::currentPage() const
{
    // The next page counts as current once two thirds of a pitch are scrolled away: with a pitch
    // of 900, value 599 is still page 0 and 600 is page 1. This also absorbs the fraction that
    // showPage cuts off.
    return std::min(int((verticalScrollBar()->value() + pitch() / 3) / pitch()), m_report.pageCount() - 1);
}

void ReportPageView::showPage(int page)
{
    // Lets the previous and next buttons ask for one page beyond either end.
    page = std::clamp(page, 0, m_report.pageCount() - 1);
    verticalScrollBar()->setValue(int(page * pitch()));
}

// The scroll range is computed, not a widget as tall as all pages: that
// would exceed the largest widget size for long reports.
void ReportPageView::updateRange()
{
    const QSizeF page = pageSize();
    // Each page brings the gap below it; the extra one is the gap above the first page.
    const double total = m_report.pageCount() * pitch() + Gap;
    verticalScrollBar()->setRange(0, std::max(0, int(total) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, int(page.width() + 2 * Gap) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void ReportPageView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The ranges depend on the viewport's size, which has just changed.
    updateRange();
}

void ReportPageView::scrollContentsBy(int, int)
{
    // Repaints the whole viewport rather than shifting its pixels.
    viewport()->update();
    emit currentPageChanged(currentPage());
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF page = pageSize();
    const double top = verticalScrollBar()->value();
    // Centres a page narrower than the viewport; a wider one starts after the gap and moves with
    // the horizontal bar.
    const double left = std::max(Gap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    // The page whose pitch contains the top edge; pages above it are out of view.
    const int first = std::max(0, int(top / pitch()));
    for (int i = first; i < m_report.pageCount(); ++i) {
        const double y = Gap + i * pitch() - top;
        // Later pages lie lower still, so the loop can end here.
        if (y > viewport()->height())
            break;
        p.save();
        p.translate(left, y);
        p.fillRect(QRectF(QPointF(0, 0), page), Qt::white);
        // Keeps a page's drawing out of the gap and the neighbouring pages.
        p.setClipRect(QRectF(QPointF(0, 0), page));
        // Just the zoom is applied here; printers and PDF files get the same paintPage call at
        // their own resolutions.
        p.scale(m_zoom, m_zoom);
        m_report.paintPage(p, i);
        p.restore();
        // Counts drawings, so a page that is repainted counts again.
        ++m_painted;
    }
}

ReportPreview::ReportPreview(const Report& report, QWidget* parent)
    : ShopWindow(parent), m_report(report), m_view(new ReportPageView(report, this)), m_position(new QLabel(this))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(report.title()));
    setModal(true);
    // A page at a readable size; showing cuts it to the room below the main
    // window's bars.
    resize(900, 1000);

    auto* bar = new QToolBar(this);
    auto add = [&](const char* name, const QString& text, auto slot) {
        QAction* a = bar->addAction(text, this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    add("firstPage", QStringLiteral("首页"), [this] { m_view->showPage(0); });
    add("previousPage", QStringLiteral("上一页"), [this] { m_view->showPage(m_view->currentPage() - 1); });
    add("nextPage", QStringLiteral("下一页"), [this] { m_view->showPage(m_view->currentPage() + 1); });
    add("lastPage", QStringLiteral("末页"), [this] { m_view->showPage(pageCount() - 1); });
    bar->addWidget(m_position);
    bar->addSeparator();
    add("zoomIn", QStringLiteral("放大"), [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    add("zoomOut", QStringLiteral("缩小"), [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    add("fitWidth", QStringLiteral("适合宽度"), [this] { m_view->fitWidth(); });
    bar->addSeparator();
    add("print", QStringLiteral("打印"), [this] { printReport(); });
    add("savePdf", QStringLiteral("保存为PDF"), [this] { savePdf(); });
    add("close", QStringLiteral("关闭"), [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_view);
    connect(m_view, &ReportPageView::currentPageChanged, this, [this] { showPosition(); });
    // Fills the label at the start, before a scroll has sent any signal.
    showPosition();
}

int ReportPreview::pageCount() const { return m_report.pageCount(); }

void ReportPreview::showPosition()
{
    m_position->setText(QStringLiteral(" 第 %1 页 / 共 %2 页 ").arg(m_view->currentPage() + 1).arg(pageCount()));
}

void ReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_report.pageLayout());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The printer as the dialog set it up (copies, range of the system's
    // dialog aside, every page is printed).
    printer.setFullPage(true);
    // Sets the report's own layout again, as the dialog may have changed the paper.
    printer.setPageLayout(m_report.pageLayout());
    QPainter painter;
    if (!painter.begin(&printer)) {
        Dialogs::get().warning(QStringLiteral("打印机“%1”无法打印。").arg(printer.printerName()));
        return;
    }
    for (int page = 0; page < pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        m_report.paintPage(painter, page);
    }
}

void ReportPreview::savePdf()
{
    const QString file = Dialogs::get().saveFileName(QStringLiteral("保存为PDF"), m_report.title() + QStringLiteral(".pdf"),
                                                     QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty name ends the action without a file or a message.
    if (file.isEmpty())
        return;
    QString error;
    if (!writeReportPdf(m_report, file, &error))
        Dialogs::get().warning(error);
}
