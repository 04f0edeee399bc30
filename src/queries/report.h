#pragma once
#include <QDateTime>
#include <QHash>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPainter;
class QPageLayout;
class ResultSet;
class TForm_DM;

// A printed list is described by data: a ReportLayout names its page frame,
// header form, title, columns and summary, and one renderer draws them all.
// The layouts of the shop are made once and looked up by name
// (Reports::layout("TForm_alarmrep")).

// Values a window sets just before printing, by slot name. A slot the window
// does not set prints blank; nothing is kept from one print to the next.
using ReportValues = QHash<QString, QString>;

namespace ReportSlot {
inline const QString Operator = QStringLiteral("operator"); // user name of the current login
inline const QString Subtitle = QStringLiteral("subtitle"); // right of the title band
inline const QString Subject = QStringLiteral("subject");   // printed directly before the layout's title
inline const QString Title = QStringLiteral("title");       // replaces the layout's title (this print only)
inline const QString Days = QStringLiteral("days");         // day count of the expiry and new-arrival lists
inline const QString TotalAmount = QStringLiteral("totalAmount"); // sales list: total quantity
inline const QString TotalMoney = QStringLiteral("totalMoney");   // sales list: total amount, already formatted
// Receipt
inline const QString Ticket = QStringLiteral("ticket"); // ticket-number text at the left of the title band
inline const QString Total = QStringLiteral("total");   // 合计
inline const QString Paid = QStringLiteral("paid");     // 收款
inline const QString Change = QStringLiteral("change"); // 找零
inline const QString Tel = QStringLiteral("tel");       // shop telephone
} // namespace ReportSlot

struct ReportColumn {
    enum class Format { Text, Money };
    QString caption;
    QString field; // column of the bound dataset, by name; absent prints blank
    Qt::Alignment align = Qt::AlignHCenter;
    bool bold = false;
    Format format = Format::Text;
    double weight = 1; // share of the printable width
};

// A fixed text followed by a run-time value, e.g. "合计:" + total. With an
// empty slot the line is the fixed text alone.
struct ReportText {
    QString text;
    QString slot;
    QString after; // fixed text after the value
};

struct ReportLayout {
    enum class Frame { A4, Narrow };
    enum class Header { None, Operator, PrintTime };

    QString name;    // TForm_alarmrep, ...
    QString dataset; // bound dataset of the data module
    Frame frame = Frame::A4;
    Header header = Header::Operator;
    QString printTimeLabel = QStringLiteral("打印时间:"); // print-time form
    QString title;
    std::vector<ReportText> titleExtras; // subtitle and other texts of the title band
    std::vector<ReportColumn> columns;
    std::vector<ReportText> summary;     // lines before the row count
    std::vector<ReportText> summaryAfter; // lines after it (a signature line)
    QString countBefore = QStringLiteral("共有 ");
    QString countAfter = QStringLiteral(" 条记录");
    bool showDate = false; // narrow frame: "日期:" and the date in the title band
};

// One print of a layout over rows: the pages are laid out when it is made
// (where each page starts), and each page is drawn only when asked for, so
// any number of rows costs no widget or stored text per cell.
class Report {
public:
    ~Report();
    Report(Report&&) noexcept;
    Report& operator=(Report&&) noexcept;

    const ReportLayout& layout() const;
    int pageCount() const;
    int rowCount() const;
    // Page size in millimetres and zero margins: the engine draws the margins
    // itself, so every output shows the same page.
    QPageLayout pageLayout() const;
    // Draws page `page` (0-based) on a painter whose device has the page
    // layout above; any resolution.
    void paintPage(QPainter& painter, int page) const;
    // The printed title (subject + title, or the replaced title).
    QString title() const;

    struct Impl;

private:
    friend class Reports;
    explicit Report(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Options of one print beyond the run-time values.
struct ReportOptions {
    ReportValues values;
    // Narrow frame only: width × minimum length, in millimetres, and the
    // margins. The page grows longer when its content needs it. Empty keeps
    // the layout's design size (48 mm wide).
    QSizeF pageMm;
    QMarginsF marginsMm;
    // The rows in print order (indexes into the result), e.g. a grid's sort;
    // empty prints the rows as the result holds them.
    std::vector<int> order;
    // The one print time of this print; null means now.
    QDateTime printTime;
};

class Reports {
public:
    // The layout by its name, or nullptr.
    static const ReportLayout* layout(const QString& name);
    static QStringList names();

    // Lays out a print over given rows; the rows must outlive the Report.
    static Report render(const ReportLayout& layout, const ResultSet& rows, ReportOptions options = {});
    // Over the layout's bound dataset of the data module, opened first when
    // it is closed (throws DbError). The dataset must not change while the
    // Report is used.
    static Report render(const ReportLayout& layout, TForm_DM& dm, ReportOptions options = {});
};
