#pragma once
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPainter;
class QWidget;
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
// Receipt (收款员 is the operator slot)
inline const QString Ticket = QStringLiteral("ticket"); // ticket-number text at the left of the title band
inline const QString Total = QStringLiteral("total");   // 合计
inline const QString Paid = QStringLiteral("paid");     // 收款
inline const QString Change = QStringLiteral("change"); // 找零
inline const QString Tel = QStringLiteral("tel");       // shop telephone
inline const QString Methods = QStringLiteral("methods"); // how it was paid, when not in cash alone
// Shift closing (交班单); the closings list uses Subtitle for its conditions
inline const QString Terminal = QStringLiteral("terminal"); // 收银台 and 收银员
inline const QString Hours = QStringLiteral("hours");       // from the shift's start to its closing
inline const QString Counted = QStringLiteral("counted");   // 实点现金
inline const QString Difference = QStringLiteral("difference"); // 差额
// Merchant statement
inline const QString Merchant = QStringLiteral("merchant");   // number and name
inline const QString Period = QStringLiteral("period");       // first and last day
inline const QString Settled = QStringLiteral("settled");     // 已结帐款
inline const QString Unsettled = QStringLiteral("unsettled"); // 未结帐款
inline const QString Leases = QStringLiteral("leases");       // one lease a line
inline const QString Notice = QStringLiteral("notice");       // a period without sales
} // namespace ReportSlot

struct ReportColumn {
    enum class Format { Text, Money, Merchant }; // Merchant: a merchant number with five digits
    QString caption;
    QString field; // column of the bound dataset, by name; absent prints blank
    Qt::Alignment align = Qt::AlignHCenter;
    bool bold = false;
    Format format = Format::Text;
    double weight = 1; // share of the printable width
};

// One text element of a band: a fixed text, a value and a fixed text after
// it ("合计:" + total + ""). The value is a run-time slot or one of the
// system fields below. The element owns a share of the printable width
// [from, to) and wraps inside it, so elements of one line never overlap.
struct ReportText {
    enum class Style { Body, Bold, Italic, Title };
    QString text;
    QString slot;
    QString after;
    double from = 0;
    double to = 1;
    Qt::Alignment align = Qt::AlignRight;
    Style style = Style::Body;
    // Prints nothing at all, not even the fixed texts, when the window did
    // not set the value; a value set empty prints the fixed texts alone.
    bool onlyWithValue = false;
};
using ReportLine = std::vector<ReportText>;

// System fields usable as the slot of a ReportText.
namespace ReportField {
inline const QString Title = QStringLiteral("#title");       // the printed title
inline const QString Count = QStringLiteral("#count");       // rows printed
inline const QString Page = QStringLiteral("#page");         // page number
inline const QString DateTime = QStringLiteral("#datetime"); // print time
inline const QString Date = QStringLiteral("#date");         // print date
} // namespace ReportField

struct ReportLayout {
    enum class Frame { A4, Narrow };

    QString name;    // TForm_alarmrep, ...
    QString dataset; // bound dataset of the data module
    Frame frame = Frame::A4;
    QString title;   // the layout's own title
    // Bands, each a few lines of text elements; the engine adds none.
    std::vector<ReportLine> pageHeader; // top of every page
    std::vector<ReportLine> titleBand;  // once, below the first page header
    std::vector<ReportColumn> columns;  // column header on every page, then one row per record
    std::vector<ReportLine> summary;    // once, after the last row
    std::vector<ReportLine> pageFooter; // bottom of every page
    // Smallest band heights in millimetres (a band grows with its content).
    double pageHeaderMm = 0, titleMm = 0, columnHeaderMm = 0, detailMm = 0, summaryMm = 0, footerMm = 0;
};

// Pages that lay themselves out and draw themselves (label sheets): a Report
// carries them in place of a layout over rows, and every output takes it
// alike.
class ReportPages {
public:
    virtual ~ReportPages() = default;
    virtual QString title() const = 0;
    virtual int pageCount() const = 0;
    virtual QPageLayout pageLayout() const = 0;
    virtual void paintPage(QPainter& painter, int page) const = 0;
};

// One print of a layout over rows: the pages are laid out when it is made
// (where each page starts), and each page is drawn only when asked for, so
// any number of rows costs no widget or stored text per cell.
class Report {
public:
    ~Report();
    Report(Report&&) noexcept;
    Report& operator=(Report&&) noexcept;

    // Pages of their own have an empty layout and no rows.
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
    explicit Report(std::unique_ptr<ReportPages> pages);
    std::unique_ptr<Impl> d;             // a layout over rows, or
    std::unique_ptr<ReportPages> m_pages; // pages of their own
};

// Options of one print beyond the run-time values.
struct ReportOptions {
    ReportValues values;
    // Narrow frame only: width × minimum length, in millimetres, and the
    // margins. The page grows longer when its content needs it. Without a
    // width the roll is 58 mm wide.
    QSizeF pageMm;
    QMarginsF marginsMm;
    // Narrow frame only: every text at this share of its size (a receipt
    // makes its text smaller to keep each line whole).
    double fontScale = 1;
    // The rows in print order (indexes into the result), e.g. a grid's sort;
    // empty prints the rows as the result holds them.
    std::vector<int> order;
    // The one print time of this print; null means now.
    QDateTime printTime;
    // Pictures printed after the summary, each the printable width wide
    // (A4 frame only), on a new page when one does not fit below.
    std::vector<QImage> images;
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
    // A print of pages that draw themselves.
    static Report pages(std::unique_ptr<ReportPages> pages);

    // The list windows' print action: the named layout over its bound
    // dataset, shown in the preview of ReportOutput, with the operator filled
    // in unless the options name one. An engine error is shown to the user.
    static void preview(const QString& name, TForm_DM& dm, ReportOptions options = {}, QWidget* parent = nullptr);
};
