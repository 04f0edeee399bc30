#pragma once
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <vector>

// The rows of one query, fully read. Values are null, QString, qint64, double,
// QDate or QDateTime. Columns are found by name without regard to case.
class ResultSet {
public:
    ResultSet() = default;
    explicit ResultSet(QStringList columns) : m_columns(std::move(columns)) {}

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return int(m_columns.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const QStringList& columns() const { return m_columns; }
    int columnIndex(const QString& name) const; // -1 when absent

    const QVariant& value(int row, int column) const { return m_rows[size_t(row)][size_t(column)]; }
    QVariant value(int row, const QString& column) const;
    bool isNull(int row, const QString& column) const { return value(row, column).isNull(); }
    QString text(int row, const QString& column) const;
    qint64 integer(int row, const QString& column) const;
    double number(int row, const QString& column) const;
    QDate date(int row, const QString& column) const;
    QDateTime dateTime(int row, const QString& column) const;

    // The first column of the first row, or a null value when there is no row.
    QVariant scalar() const { return m_rows.empty() || m_columns.isEmpty() ? QVariant() : m_rows[0][0]; }

    void appendRow(std::vector<QVariant> row) { m_rows.push_back(std::move(row)); }
    std::vector<std::vector<QVariant>>& rows() { return m_rows; }
    const std::vector<std::vector<QVariant>>& rows() const { return m_rows; }

    static QDate toDate(const QVariant& v);
    static QDateTime toDateTime(const QVariant& v);

private:
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
};
