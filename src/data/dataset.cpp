#include "data/dataset.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

void Dataset::setSql(const QString& sql, const QVariantList& params)
{
    m_sql = sql;
    m_params = params;
    close();
}

void Dataset::open(Db& db)
{
    m_rows = db.query(m_sql, m_params);
    m_open = true;
}

void ResultModel::setResult(ResultSet rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_order.clear();
    endResetModel();
}

void ResultModel::setTitles(const QStringList& titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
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
    const QVariant& v = m_rows.value(sourceRow(index.row()), index.column());
    return role == Qt::EditRole ? v : QVariant(displayText(v));
}

QVariant ResultModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Vertical)
        return section + 1;
    if (section < m_titles.size() && !m_titles[section].isEmpty())
        return m_titles[section];
    return section < m_rows.columnCount() ? QVariant(m_rows.columns()[section]) : QVariant();
}

namespace {
bool lessThan(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    const int ta = a.typeId(), tb = b.typeId();
    const bool na = ta == QMetaType::LongLong || ta == QMetaType::Double;
    const bool nb = tb == QMetaType::LongLong || tb == QMetaType::Double;
    if (na && nb)
        return a.toDouble() < b.toDouble();
    if (ta == QMetaType::QDate && tb == QMetaType::QDate)
        return a.toDate() < b.toDate();
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    return a.toString().localeAwareCompare(b.toString()) < 0;
}
}

bool ResultModel::numericKeys(int column, std::vector<double>& keys) const
{
    keys.clear();
    keys.reserve(size_t(m_rows.rowCount()));
    for (const auto& row : m_rows.rows()) {
        const QVariant& v = row[size_t(column)];
        if (v.isNull())
            keys.push_back(std::numeric_limits<double>::quiet_NaN());
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
            keys.push_back(v.toDouble());
        else
            return false;
    }
    return true;
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged();
    std::vector<int> idx(size_t(m_rows.rowCount()));
    std::iota(idx.begin(), idx.end(), 0);
    const auto& rows = m_rows.rows();
    const auto ordered = [order](auto less) {
        return [less, order](int x, int y) { return order == Qt::AscendingOrder ? less(x, y) : less(y, x); };
    };
    std::vector<double> keys;
    if (numericKeys(column, keys)) {
        // A column of numbers sorts on plain doubles read once: years of
        // sales lines sort in a fraction of the time. Empty cells come first.
        std::stable_sort(idx.begin(), idx.end(), ordered([&keys](int x, int y) {
            const double a = keys[size_t(x)], b = keys[size_t(y)];
            return std::isnan(a) ? !std::isnan(b) : (!std::isnan(b) && a < b);
        }));
    } else {
        std::stable_sort(idx.begin(), idx.end(), ordered([&rows, column](int x, int y) {
            return lessThan(rows[size_t(x)][size_t(column)], rows[size_t(y)][size_t(column)]);
        }));
    }
    m_order = std::move(idx);
    emit layoutChanged();
}
