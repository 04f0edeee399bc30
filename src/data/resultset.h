#pragma once
#include "data/rowsink.h"
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

// The rows of one query, fully read, kept compact: each column stores its
// values typed (numbers as numbers, dates as day numbers, moments as their
// wall-clock time, texts once each in a shared pool), so years of sales lines
// fit in little more memory than the values themselves. A cell's QVariant or
// text is made only when someone asks for it. Results are moved, never copied.
// Columns are found by name without regard to case.
class ResultSet {
public:
    enum class Kind : quint8 { Null, Integer, Real, Text, Date, DateTime };

    ResultSet();
    explicit ResultSet(QStringList columns);
    ~ResultSet();
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return int(m_names.size()); }
    bool isEmpty() const { return m_rowCount == 0; }
    const QStringList& columns() const { return m_names; }
    int columnIndex(const QString& name) const; // -1 when absent

    Kind kind(int row, int column) const;
    // The value as null, QString, qint64, double, QDate or QDateTime.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;
    bool isNull(int row, const QString& column) const;
    // A cell as grids, reports and the export show it: numbers in their
    // shortest form, dates as yyyy-MM-dd, moments as yyyy-MM-dd HH:mm:ss.
    QString displayText(int row, int column) const;
    QString text(int row, const QString& column) const;
    qint64 integer(int row, int column) const;
    qint64 integer(int row, const QString& column) const;
    double number(int row, int column) const;
    double number(int row, const QString& column) const;
    QDate date(int row, const QString& column) const;
    QDateTime dateTime(int row, const QString& column) const;

    // The first column of the first row, or a null value when there is no row.
    QVariant scalar() const;

    // For results made in code (tests, small lists): one QVariant per column.
    void appendRow(const std::vector<QVariant>& row);

    // One key per row for sorting a column: empty cells first, then numbers,
    // then dates and moments, then texts in the locale's order. Texts are
    // ranked once per distinct text, not compared again for every pair.
    struct SortKey {
        quint8 group;
        double value;
    };
    std::vector<SortKey> sortKeys(int column) const;

    // Bytes held by the stored values (benchmarks).
    qint64 memoryBytes() const;

    static QDate toDate(const QVariant& v);
    static QDateTime toDateTime(const QVariant& v);
    // A stored wall-clock moment as a local QDateTime; a moment that falls in
    // a daylight-saving gap keeps its fields, with the offset before the gap.
    static QDateTime wallClock(qint64 julianDay, int msecsOfDay);

    struct Column;

private:
    friend class ResultBuilder;
    const Column& col(int column) const { return *m_cols[size_t(column)]; }
    int indexOf(const QString& name) const;

    QStringList m_names;
    std::vector<std::unique_ptr<Column>> m_cols;
    int m_rowCount = 0;
};

// Builds a ResultSet from the rows an engine steps through.
class ResultBuilder : public RowSink {
public:
    ResultBuilder();
    ~ResultBuilder() override;
    ResultBuilder(const ResultBuilder&) = delete;
    ResultBuilder& operator=(const ResultBuilder&) = delete;

    void start(const QStringList& columns) override;
    void null() override;
    void integer(qint64 value) override;
    void real(double value) override;
    void text(const char* utf8, qsizetype size) override;
    void date(qint64 julianDay) override;
    void dateTime(qint64 julianDay, int msecsOfDay) override;
    void endRow() override;

    // The rows built so far (to show them while more arrive).
    const ResultSet& rows() const { return m_rs; }
    ResultSet take();

private:
    struct Slot; // a column being filled: the block of the current row, the texts met
    void put(ResultSet::Kind kind, qint64 bits);
    ResultSet m_rs;
    std::vector<Slot> m_slots;
    int m_col = 0;
};
