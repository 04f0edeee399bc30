#pragma once
#include <QString>

class Report;
class QWidget;

// The three ways a report leaves the program, behind one service that tests
// replace (like Dialogs): a modal preview, a direct print and a PDF file.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;

    // Modal preview with page view, zoom, navigation, print and "保存为PDF";
    // returns when it is closed. Closing it prints nothing.
    virtual void preview(const Report& report, QWidget* parent = nullptr) = 0;
    // Prints at once, without dialog, on the named printer (empty: the
    // system default). False with a message text in *error on a missing or
    // failing printer.
    virtual bool print(const Report& report, const QString& printer, QString* error = nullptr) = 0;
    // Writes the report as a PDF file. False with a message text on failure.
    virtual bool pdf(const Report& report, const QString& fileName, QString* error = nullptr) = 0;
    // Prints through the print dialog (printer, copies, page range), without
    // preview. Closing the dialog prints nothing and is no failure. False with
    // a message text when the chosen printer fails. Without a dialog of its
    // own a service prints on the system default printer.
    virtual bool printWithDialog(const Report& report, QWidget* parent = nullptr, QString* error = nullptr)
    {
        Q_UNUSED(parent);
        return print(report, QString(), error);
    }

    static ReportOutput& get();
    // Replaces the service (tests); nullptr restores the real one. Not owned.
    static void install(ReportOutput* output);
};

// Draws every page of the report into a PDF file, page after page as it
// goes, so a report of thousands of pages needs no more memory than one.
bool writeReportPdf(const Report& report, const QString& fileName, QString* error = nullptr);

// The real service: the preview dialog, QPrinter on CUPS and Qt's PDF writer.
class QtReportOutput : public ReportOutput {
public:
    void preview(const Report& report, QWidget* parent = nullptr) override;
    bool print(const Report& report, const QString& printer, QString* error = nullptr) override;
    bool pdf(const Report& report, const QString& fileName, QString* error = nullptr) override;
    bool printWithDialog(const Report& report, QWidget* parent = nullptr, QString* error = nullptr) override;
};
