/*
 * Stands in for the printer by turning report jobs into PDF files, and reads such files back
 * through the poppler tools. Preview, print and dialog jobs go through write(), which names the
 * file from the number of jobs so far, and are then appended to the job list. The PdfText
 * functions keep no state: each starts pdftotext or pdfinfo on a file and parses what it prints.
 */
#include "pdffolderoutput.h"
#include "lists/report.h"
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

// The folder is made from m_folder, as the parameter has already been moved from.
PdfFolderOutput::PdfFolderOutput(QString folder) : m_folder(std::move(folder))
{
    QDir().mkpath(m_folder);
    ReportOutput::install(this);
}

// Installs null rather than an output that was there before, so two of these should not overlap.
PdfFolderOutput::~PdfFolderOutput() { ReportOutput::install(nullptr); }

QString PdfFolderOutput::write(const Report& report)
{
    // The number comes from the job list, so write() must run before its job is appended. Jobs
    // from pdf() count too: a preview, a pdf() and a print give job-1.pdf, the caller's own file
    // and job-3.pdf. After clear() the numbering starts again at 1.
    const QString file = QDir(m_folder).filePath(QStringLiteral("job-%1.pdf").arg(m_jobs.size() + 1));
    QString error;
    if (!writeReportPdf(report, file, &error))
        qWarning("PdfFolderOutput: %s", qPrintable(error));
    return file;
}

void PdfFolderOutput::preview(const Report& report, QWidget*)
{
    const QString file = write(report);
    m_jobs.append({QStringLiteral("preview"), QString(), file, report.pageCount()});
}

bool PdfFolderOutput::print(const Report& report, const QString& printer, QString* error)
{
    // A null QString equals an empty one, so without the isNull() test a print to an empty printer
    // name would fail even when no failure was set.
    if (!failingPrinter.isNull() && printer == failingPrinter) {
        if (error)
            *error = failMessage;
        return false;
    }
    const QString file = write(report);
    m_jobs.append({QStringLiteral("print"), printer, file, report.pageCount()});
    return true;
}

bool PdfFolderOutput::pdf(const Report& report, const QString& fileName, QString* error)
{
    const bool ok = writeReportPdf(report, fileName, error);
    if (ok)
        m_jobs.append({QStringLiteral("pdf"), QString(), fileName, report.pageCount()});
    return ok;
}

// The print dialog is taken as accepted with every page.
bool PdfFolderOutput::printWithDialog(const Report& report, QWidget*, QString*)
{
    const QString file = write(report);
    m_jobs.append({QStringLiteral("dialog"), QString(), file, report.pageCount()});
    return true;
}

namespace {

// A program that cannot start or runs over a minute only causes a warning; the caller then parses
// whatever output there was, perhaps none.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        qWarning("%s did not finish", qPrintable(program));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString PdfText::text(const QString& file, int page)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // The same number as first and last page limits the output to that page; 0 leaves the whole
    // file.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << file << QStringLiteral("-"));
}

int PdfText::pages(const QString& file)
{
    // MultilineOption lets ^ match at each line of pdfinfo's output, not just at its start.
    // Without a match the result is -1.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(run(QStringLiteral("pdfinfo"), {file}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF PdfText::pageSizeMm(const QString& file)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"), QRegularExpression::MultilineOption)
            .match(run(QStringLiteral("pdfinfo"), {file}));
    if (!m.hasMatch())
        return {};
    // A point is 1/72 inch and an inch 25.4 mm, so 595 x 842 pts gives about 209.9 x 297.0 mm.
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) * 25.4 / 72;
}

QList<PdfText::Word> PdfText::words(const QString& file)
{
    QList<Word> words;
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file,
                              QStringLiteral("-")}));
    int page = 0;
    // atEnd() also turns true on a parse error, so broken or empty output ends the loop with the
    // words found so far.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            // Attributes are taken first because readElementText() below moves the reader on to
            // the closing tag.
            const auto a = xml.attributes();
            const QPointF topLeft(a.value(QLatin1String("xMin")).toDouble(), a.value(QLatin1String("yMin")).toDouble());
            const QPointF bottomRight(a.value(QLatin1String("xMax")).toDouble(), a.value(QLatin1String("yMax")).toDouble());
            words.append({xml.readElementText(), QRectF(topLeft, bottomRight), page});
        }
    }
    return words;
}
