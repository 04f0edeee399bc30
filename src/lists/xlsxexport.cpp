/*
 * Turns a dataset into an .xlsx workbook through libxlsxwriter, on the way from a reserved
 * temporary file to the renamed target. write reserves the name, then has a Writer open the
 * workbook, fill it row by row and close it, in that order. The Writer's steps share the current
 * sheet, the next row and the first error text. A step that returns false ends the export, and the
 * temporary file is then removed.
 */
#include "lists/xlsxexport.h"
#include "data/dataset.h"
#include "data/money.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace Xlsx {
namespace {

// PostgreSQL folds unquoted names to lower case; the header spells them as
// the store's schema does on both engines.
QString headerText(const QString& column)
{
    static const QString mixedCase[] = {QStringLiteral("IDcard")};
    for (const QString& name : mixedCase)
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return name;
    return column;
}

// Cuts a text to `max` characters (code points, as the file format counts
// them). True when it was cut.
bool cut(QString& text, int max)
{
    // UTF-16 units are never fewer than characters, so a text this short needs no count. Otherwise
    // a surrogate pair counts once but takes two units: with max 2, "a", an emoji and "b" are 4
    // units, and the cut falls after unit 3, leaving the emoji whole.
    if (text.size() <= max)
        return false;
    int units = 0;
    for (int chars = 0; chars < max && units < text.size(); ++chars)
        units += (text[units].isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    if (units >= text.size())
        return false;
    text.truncate(units);
    return true;
}

class Writer {
public:
    Writer(const Dataset& data, const Limits& limits, const Columns& columns)
        : m_data(data), m_limits(limits), m_columns(columns)
    {
        if (m_columns.isEmpty()) {
            const QStringList& names = m_data.rows().columns();
            for (int c = 0; c < names.size(); ++c)
                m_columns << Column{c, headerText(names[c])};
        }
    }
    ~Writer()
    {
        // Still set only when close was not reached, after a cancel or a failure: the workbook is
        // freed without being written out.
        if (m_book)
            lxw_workbook_free(m_book);
    }

    bool open(const QString& file)
    {
        m_path = QFile::encodeName(file);
        lxw_workbook_options options{};
        // Each row goes to disk once the next begins, so memory stays low on long datasets. In
        // return, cells must be written in row order: a later write to an earlier row is lost.
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(m_path.constData(), &options);
        return m_book && newSheet();
    }

    // Writes every row; false on a cancel or a failure (m_error says which).
    bool rows(const Progress& progress)
    {
        const ResultSet& rs = m_data.rows();
        const int total = rs.rowCount();
        for (int i = 0; i < total; ++i) {
            if (progress && i % 500 == 0 && !progress(i, total))
                return false;
            // Row 0 holds the titles, so m_row is also the number of the data row about to be
            // written: with rowsPerSheet 2, rows 1 and 2 fit and 3 opens a new sheet. Testing
            // before the write keeps an exactly full sheet from being followed by an empty one.
            if (m_row > lxw_row_t(m_limits.rowsPerSheet) && !newSheet())
                return false;
            const int r = m_data.rowAt(i);
            for (int c = 0; c < m_columns.size(); ++c)
                if (!cell(rs, r, c))
                    return false;
            ++m_row;
        }
        // The answer is ignored here: every row is already in the workbook.
        if (progress)
            progress(total, total);
        return true;
    }

    // Writes the file; the workbook is gone afterwards either way.
    bool close()
    {
        // workbook_close frees the workbook even when it fails, so the pointer is dropped before
        // the error is looked at; the destructor would otherwise free it again.
        const lxw_error e = workbook_close(m_book);
        m_book = nullptr;
        return fail(e);
    }

    int cutCells() const { return m_cut; }
    const QString& error() const { return m_error; }

private:
    bool newSheet()
    {
        m_sheet = workbook_add_worksheet(m_book, nullptr);
        if (!m_sheet)
            return fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        m_row = 0;
        for (int c = 0; c < m_columns.size(); ++c)
            if (!text(lxw_col_t(c), m_columns[c].title))
                return false;
        m_row = 1;
        return true;
    }

    // The cell of file column `at` in dataset row r.
    bool cell(const ResultSet& rs, int r, int at)
    {
        const lxw_col_t col = lxw_col_t(at);
        const Column& shown = m_columns[at];
        const int c = shown.source;
        if (c < 0)
            return true;
        if (shown.money) {
            const Money m = rs.kind(r, c) == ResultSet::Kind::Null ? Money() : Money::fromDouble(rs.number(r, c));
            return fail(worksheet_write_number(m_sheet, m_row, col, double(m.cents()) / 100, nullptr));
        }
        switch (rs.kind(r, c)) {
        case ResultSet::Kind::Null:
            return true;
        case ResultSet::Kind::Integer:
            return fail(worksheet_write_number(m_sheet, m_row, col, double(rs.integer(r, c)), nullptr));
        case ResultSet::Kind::Real: {
            const double v = rs.number(r, c);
            // A number cell cannot hold NaN or infinity, so such a value leaves the switch and is
            // written as text.
            if (std::isfinite(v))
                return fail(worksheet_write_number(m_sheet, m_row, col, v, nullptr));
            break;
        }
        default:
            break;
        }
        QString s = rs.displayText(r, c);
        if (cut(s, m_limits.cellChars))
            ++m_cut;
        return text(col, s);
    }

    // A string cell: whatever it holds ("=1+1" too) stays text.
    bool text(lxw_col_t col, const QString& s)
    {
        if (s.isEmpty())
            return true;
        const QByteArray utf8 = s.toUtf8();
        return fail(worksheet_write_string(m_sheet, m_row, col, utf8.constData(), nullptr));
    }

    // True means no error, so callers can return the result directly. The first message is kept,
    // as later errors may only follow from it.
    bool fail(lxw_error e)
    {
        if (e == LXW_NO_ERROR)
            return true;
        if (m_error.isEmpty())
            m_error = QString::fromUtf8(lxw_strerror(e));
        return false;
    }

    const Dataset& m_data;
    Limits m_limits;
    Columns m_columns;
    QByteArray m_path;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_row_t m_row = 0;
    int m_cut = 0;
    QString m_error;
};

// A name next to the target that no one else uses; made here so a folder
// that takes no file is found before any row is written.
QString reserveTemporary(const QString& path, QString* error)
{
    const QFileInfo target(path);
    const QString tmp = target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.part").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    QFile f(tmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = f.errorString();
        return {};
    }
    return tmp;
}

} // namespace

Result write(const Dataset& data, const QString& path, const Progress& progress, const Limits& limits,
             const Columns& columns)
{
    Result result;
    const QString tmp = reserveTemporary(path, &result.error);
    if (tmp.isEmpty())
        return result;
    Writer w(data, limits, columns);
    const bool opened = w.open(tmp);
    const bool complete = opened && w.rows(progress);
    if (opened && complete && w.close()) {
        // POSIX rename replaces an existing target in one step, where QFile::rename would refuse
        // it. Both names lie in one folder, so no move between file systems arises.
        if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0) {
            result.written = true;
            result.cutCells = w.cutCells();
            return result;
        }
        // Taken before the remove below, which may change errno.
        result.error = QString::fromLocal8Bit(std::strerror(errno));
    } else if (opened && !complete && w.error().isEmpty()) {
        // Each failure inside rows records a message, so an incomplete run without one is a
        // cancel.
        result.cancelled = true;
    } else {
        result.error = w.error().isEmpty() ? QStringLiteral("无法创建工作簿") : w.error();
    }
    QFile::remove(tmp);
    return result;
}

QString proposedName(const QString& subject, const QDate& day)
{
    return subject + QLatin1Char('(') + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(')');
}

QString withXlsxSuffix(const QString& path)
{
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return path;
    // Adding only the x keeps the typed case: "a.XLS" becomes "a.XLSx", while "a.csv" becomes
    // "a.csv.xlsx".
    if (path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return path + QLatin1Char('x');
    return path + QStringLiteral(".xlsx");
}

} // namespace Xlsx
