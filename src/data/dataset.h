#pragma once
#include "data/db.h"
#include <QAbstractTableModel>
#include <vector>

// A named, shared result: its statement, its bound values and the rows read
// when it was last opened. Windows replace the statement and open it again.
class Dataset {
public:
    Dataset(QString name, QString sql = {});
    ~Dataset();

    const QString& name() const { return m_name; }
    const QString& sql() const { return m_sql; }
    const QVariantList& params() const { return m_params; }
    void setSql(const QString& sql, const QVariantList& params = {});

    void open(Db& db); // runs the statement, in the statement's order; throws DbError
    // Takes the statement, runs it and reads its first `firstRows` rows; the
    // rest is read by loadMore() while the rows read so far are shown.
    // Throws DbError, and then holds the statement and rows it held.
    void openFirst(Db& db, const QString& sql, const QVariantList& params, int firstRows);
    // Reads up to maxRows further rows; false once the statement is read to
    // its end. An engine error ends the reading (the rows read stay) and throws.
    bool loadMore(int maxRows);
    bool isLoading() const { return m_load != nullptr; }
    // Stops reading: the rows read so far stay.
    void stopLoading();
    // Holds rows made in code, for a result both engines cannot compute
    // alike (sums rounded the shop's way); the statement stays for the next open().
    void setResult(ResultSet rows);
    void close();
    bool isOpen() const { return m_open; }
    const ResultSet& rows() const;

    // The order that grids, reports and the export show the rows in. A title
    // click reorders the rows held, without running the statement again;
    // opening again returns the statement's own order. Rows still to be
    // read are read first.
    void sort(int column, Qt::SortOrder order);
    int rowCount() const { return rows().rowCount(); }
    int rowAt(int viewRow) const { return m_order.empty() ? viewRow : m_order[size_t(viewRow)]; }
    std::vector<int> orderedRows() const;
    bool isSorted() const { return !m_order.empty(); }

private:
    QString m_name;
    QString m_sql;
    QVariantList m_params;
    ResultSet m_rows;
    std::vector<int> m_order; // empty: the statement's order
    bool m_open = false;
    struct Load; // the statement being read and the rows read so far
    std::unique_ptr<Load> m_load;
};

// Row numbers of `rows` ordered by one column (stable: equal keys keep
// their order).
std::vector<int> sortedRows(const ResultSet& rows, int column, Qt::SortOrder order);

// Shows a result in a grid. Cells are formatted only when the view asks for
// them, so a result of a million rows costs no widget or string per cell.
// Sorting reorders the view of the rows, never the set of rows.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setResult(ResultSet rows);
    const ResultSet& result() const { return m_rows; }
    // Column titles; a column without one shows its name.
    void setTitles(const QStringList& titles);
    // Row of the result shown at a view row (after sorting).
    int sourceRow(int viewRow) const { return m_order.empty() ? viewRow : m_order[size_t(viewRow)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    static QString displayText(const QVariant& v);

private:
    ResultSet m_rows;
    QStringList m_titles;
    std::vector<int> m_order;
};
