/*
 * Puts a report on paper, into a PDF file or into the modal preview. The PDF and both print
 * functions set up a paged device with the report's title and page layout and hand it to one
 * shared paint loop, which draws page by page and tells whether the device took them. Callers
 * reach the service through a global accessor whose target can be swapped at run time. Failures
 * come back as false plus a message in an optional string.
 */
#include "lists/reportoutput.h"
#include "lists/report.h"
#include "lists/reportpreview.h"
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

ReportOutput* g_installed = nullptr;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Pages are drawn one after the other; a paged device writes each page out
// before the next begins. `first` and `last` (1-based, 0: all) choose a range.
bool paintAll(QPagedPaintDevice& device, const Report& report, QString* error, const QString& failure, int first = 0,
              int last = 0)
{
    QPainter painter;
    if (!painter.begin(&device)) {
        setError(error, failure);
        return false;
    }
    // Turns the 1-based range into a half-open range of page indexes: first 3 and last 5 give from
    // 2 and to 5, so indexes 2, 3 and 4 are drawn. A last page beyond the report is cut to the
    // page count.
    const int from = first > 0 ? first - 1 : 0;
    const int to = last > 0 ? qMin(last, report.pageCount()) : report.pageCount();
    for (int page = from; page < to; ++page) {
        // The new page comes before each page but the first, so the output neither starts nor ends
        // with a blank sheet.
        if (page > from)
            device.newPage();
        report.paintPage(painter, page);
    }
    return painter.end();
}

} // namespace

ReportOutput& ReportOutput::get()
{
    static QtReportOutput real;
    return g_installed ? *g_installed : real;
}

// Stores the bare pointer, so the object must stay alive until another one or nullptr is
// installed.
void ReportOutput::install(ReportOutput* output) { g_installed = output; }

bool writeReportPdf(const Report& report, const QString& fileName, QString* error)
{
    QPdfWriter writer(fileName);
    // The same resolution as ReportUnits::Dpi, at which the text was measured.
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Tessella"));
    writer.setTitle(report.title());
    writer.setPageLayout(report.pageLayout());
    return paintAll(writer, report, error, QStringLiteral("无法写入文件“%1”。").arg(fileName));
}

void QtReportOutput::preview(const Report& report, QWidget* parent)
{
    ReportPreview dialog(report, parent);
    // Blocks until the dialog closes, so the reference to the report need not outlive this call.
    dialog.exec();
}

bool QtReportOutput::print(const Report& report, const QString& printerName, QString* error)
{
    const QPrinterInfo info =
        printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
    // Null either because no default printer exists or because the name is unknown; the message
    // tells the two apart.
    if (info.isNull()) {
        setError(error, printerName.isEmpty() ? QStringLiteral("没有默认打印机，请先安装或设置打印机。")
                                              : QStringLiteral("找不到打印机“%1”。").arg(printerName));
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(report.title());
    printer.setPageLayout(report.pageLayout());
    const QString failure = QStringLiteral("打印机“%1”无法打印。").arg(info.printerName());
    // The printer can be in its error state although the painter ended well, so both are checked.
    if (!paintAll(printer, report, error, failure) || printer.printerState() == QPrinter::Error) {
        setError(error, failure);
        return false;
    }
    return true;
}

bool QtReportOutput::pdf(const Report& report, const QString& fileName, QString* error)
{
    return writeReportPdf(report, fileName, error);
}

bool QtReportOutput::printWithDialog(const Report& report, QWidget* parent, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.title());
    printer.setPageLayout(report.pageLayout());
    QPrintDialog dialog(&printer, parent);
    // The upper bound stays at least 1, which keeps the range valid for a report without pages.
    dialog.setMinMax(1, qMax(1, report.pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return true;
    // The dialog may have changed the paper; the pages keep their own.
    printer.setFullPage(true);
    printer.setPageLayout(report.pageLayout());
    // Without a chosen range paintAll gets 0 and 0, which means all pages.
    const bool range = printer.printRange() == QPrinter::PageRange;
    // Built after the dialog, so that it names the printer chosen there.
    const QString failure = QStringLiteral("打印机“%1”无法打印。").arg(printer.printerName());
    if (!paintAll(printer, report, error, failure, range ? printer.fromPage() : 0, range ? printer.toPage() : 0)
        || printer.printerState() == QPrinter::Error) {
        setError(error, failure);
        return false;
    }
    return true;
}
