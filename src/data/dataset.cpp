/*
 * Holds a query's rows, complete or still being fetched in parts, and offers results to Qt views
 * through a table model. openFirst keeps the cursor in m_load while rows remain, loadMore fetches
 * further ones, and stopLoading moves what has arrived into m_rows. Sorting never moves rows: it
 * stores a list of row numbers in m_order, where empty means the stored order.
 */
#include "data/dataset.h"
#include <algorithm>
#include <numeric>

// Exists only while a result is partly fetched; until then or afterwards m_load is null and rows()
// reads m_rows.
struct Dataset::Load {
    std::unique_ptr<RowCursor> cursor;
    ResultBuilder rows;
};

Dataset::Dataset(QString name, QString sql) : m_name(std::move(name)), m_sql(std::move(sql)) {}

// Defined after Load, so that destroying m_load sees the complete type.
Dataset::~Dataset() = default;

const ResultSet& Dataset::rows() const { return m_load ? m_load->rows.rows() : m_rows; }

// The statement and its parameters are kept, so open() can run them again.
void Dataset::close()
{
    m_load.reset();
    m_rows = ResultSet();
    m_order.clear();
    m_open = false;
}

void Dataset::openFirst(Db& db, const QString& sql, const QVariantList& params, int firstRows)
{
    // Built in a local first: if the cursor or the first fetch throws, the dataset still has its
    // former rows, statement and order.
    auto load = std::make_unique<Load>();
    load->cursor = db.openCursor(sql, params);
    const bool more = load->cursor->fetch(load->rows, firstRows);
    m_sql = sql;
    m_params = params;
    m_order.clear();
    m_open = true;
    if (more) {
        m_rows = ResultSet();
        m_load = std::move(load);
    } else {
        m_load.reset();
        m_rows = load->rows.take();
    }
}

// True means more rows remain; false means the result is complete or nothing was being loaded.
bool Dataset::loadMore(int maxRows)
{
    if (!m_load)
        return false;
    bool more = false;
    try {
        more = m_load->cursor->fetch(m_load->rows, maxRows);
    } catch (const DbError&) {
        // The rows fetched before the error stay available; only the cursor is given up.
        stopLoading();
        throw;
    }
    if (!more)
        stopLoading();
    return more;
}

void Dataset::stopLoading()
{
    if (!m_load)
        return;
    // Must come before the reset, which destroys the builder holding the rows.
    m_rows = m_load->rows.take();
    m_load.reset();
}

// The old rows do not belong to the new statement, so the dataset is left closed until it is
// opened again.
void Dataset::setSql(const QString& sql, const QVariantList& params)
{
    m_sql = sql;
    m_params = params;
    close();
}

void Dataset::open(Db& db)
{
    m_load.reset();
    m_rows = db.query(m_sql, m_params);
    m_order.clear();
    m_open = true;
}

void Dataset::setResult(ResultSet rows)
{
    m_load.reset();
    m_rows = std::move(rows);
    m_order.clear();
    m_open = true;
}

void Dataset::sort(int column, Qt::SortOrder order)
{
    // The rest is fetched first: m_rows is empty during loading, and an order made earlier would
    // lack the later rows.
    while (loadMore(10000)) {
    }
    if (column >= 0 && column < m_rows.columnCount())
        m_order = sortedRows(m_rows, column, order);
}

std::vector<int> Dataset::orderedRows() const
{
    if (!m_order.empty())
        return m_order;
    std::vector<int> idx(static_cast<size_t>(rowCount()));
    std::iota(idx.begin(), idx.end(), 0);
    return idx;
}

std::vector<int> sortedRows(const ResultSet& rows, int column, Qt::SortOrder order)
{
    // Keys are made once per row (texts once per distinct text), so years of
    // sales lines sort in a fraction of the time comparing cells would take.
    const std::vector<ResultSet::SortKey> keys = rows.sortKeys(column);
    std::vector<int> idx(keys.size());
    std::iota(idx.begin(), idx.end(), 0);
    // The group decides first and the value only within a group. Values 30, 10, 20 in one group
    // give the ascending order 1, 2, 0.
    const auto less = [&keys](int x, int y) {
        const ResultSet::SortKey& a = keys[size_t(x)];
        const ResultSet::SortKey& b = keys[size_t(y)];
        return a.group != b.group ? a.group < b.group : a.value < b.value;
    };
    // Descending swaps the arguments instead of reversing the list, so equal rows keep their
    // order: 5, 7, 5 gives 1, 0, 2, where reversing would give 1, 2, 0.
    if (order == Qt::AscendingOrder)
        std::stable_sort(idx.begin(), idx.end(), less);
    else
        std::stable_sort(idx.begin(), idx.end(), [&less](int x, int y) { return less(y, x); });
    return idx;
}

void ResultModel::setResult(ResultSet rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The old order refers to rows that are gone and could point past the end of the new ones.
    m_order.clear();
    endResetModel();
}

void ResultModel::setTitles(const QStringList& titles)
{
    m_titles = titles;
    // With no columns the last section would be -1; qMax keeps it at 0.
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent has none.
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.columnCount();
}

QString ResultModel::displayText(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // The view's row is a position in the sorted order and must be turned into a stored row before
    // reading.
    const int row = sourceRow(index.row());
    return role == Qt::EditRole ? m_rows.value(row, index.column()) : QVariant(m_rows.displayText(row, index.column()));
}

QVariant ResultModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Vertical)
        return section + 1;
    // Titles may be fewer than the columns or empty; the column's own name then serves.
    if (section < m_titles.size() && !m_titles[section].isEmpty())
        return m_titles[section];
    return section < m_rows.columnCount() ? QVariant(m_rows.columns()[section]) : QVariant();
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged();
    m_order = sortedRows(m_rows, column, order);
    emit layoutChanged();
}
