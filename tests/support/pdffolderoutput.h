#pragma once
#include "lists/reportoutput.h"
#include <QRectF>
#include <QSizeF>
#include <QStringList>

// The tests' report output: every job, previewed or printed, is written as a
// PDF into a folder (job-1.pdf, job-2.pdf, ...) and recorded, so a test can
// read the pages back with pdftotext and pdfinfo. Installs itself while it
// lives.
class PdfFolderOutput : public ReportOutput {
public:
    explicit PdfFolderOutput(QString folder);
    ~PdfFolderOutput() override;

    struct Job {
        QString kind;    // "preview", "print", "dialog" (print dialog) or "pdf"
        QString printer; // print: the printer named
        QString file;    // the PDF written
        int pages = 0;
    };
    const QList<Job>& jobs() const { return m_jobs; }
    void clear() { m_jobs.clear(); }
    // A print to this printer name fails with the given message (no job).
    QString failingPrinter;
    QString failMessage = QStringLiteral("打印机不可用");

    void preview(const Report& report, QWidget* parent = nullptr) override;
    bool print(const Report& report, const QString& printer, QString* error = nullptr) override;
    bool pdf(const Report& report, const QString& fileName, QString* error = nullptr) override;
    bool printWithDialog(const Report& report, QWidget* parent = nullptr, QString* error = nullptr) override;

private:
    QString write(const Report& report);
    QString m_folder;
    QList<Job> m_jobs;
};

// Reading Qt's PDFs back with poppler-utils.
namespace PdfText {
// pdftotext -layout of the whole file (or one page, 1-based).
QString text(const QString& file, int page = 0);
// pdfinfo's "Pages:".
int pages(const QString& file);
// pdfinfo's page size in millimetres (of the first page).
QSizeF pageSizeMm(const QString& file);
struct Word {
    QString text;
    QRectF box; // points
    int page;   // 1-based
};
// Words with their boxes (pdftotext -bbox).
QList<Word> words(const QString& file);
} // namespace PdfText
