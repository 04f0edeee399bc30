#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <functional>

class Dataset;
class Db;
class TForm_DM;

// The rows of a shared dataset in the order it holds them, showing some of
// its columns under the window's titles.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field; // column of the dataset, found without regard to case
        QString title;
        bool money = false;    // shown with two decimals, 0.00 where the store has no amount
        bool merchant = false; // a merchant number, shown with five digits as the store writes it
        static Column merchantNumber(const QString& field, const QString& title) { return {field, title, false, true}; }
    };
    DatasetModel(Dataset& data, QObject* parent = nullptr) : QAbstractTableModel(parent), m_data(data) {}

    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return m_columns; }
    Dataset& dataset() const { return m_data; }
    // The dataset was opened again: its columns and rows are new.
    void reload();
    // The dataset was reordered.
    void reordered();
    // Rows were read into the dataset since the model last showed them.
    void grew();
    int datasetColumn(int section) const { return m_index.value(section, -1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    void resolve();

    Dataset& m_data;
    QList<Column> m_columns;
    QList<int> m_index; // dataset column of each shown column, -1 when absent
    int m_shown = 0;    // rows the view was told of while the dataset is read
};

// A read-only grid over a shared dataset of the data module, found by name.
// A title click sorts the dataset itself (toggling the program-wide sort
// direction), so reports and exports follow the order shown; its pop-up menu
// prints or exports the dataset.
class ResultGrid : public QTableView {
    Q_OBJECT
public:
    ResultGrid(QWidget* parent, const char* name, TForm_DM& dm, const QString& dataset);
    ~ResultGrid() override;

    // Columns are sized to their titles and rows whenever the grid shows new rows.
    void setColumns(const QList<DatasetModel::Column>& columns);
    void setSortable(bool on) { m_sortable = on; }
    // The subject of the export's proposed name ("格子" gives "格子(2024-05-06)").
    void setExportSubject(const QString& subject) { m_subject = subject; }
    // A whole proposed name in place of subject and today (a window whose
    // rows belong to a period names the period).
    void setExportName(const QString& name) { m_exportName = name; }
    // The captions of the pop-up menu, as each window writes them.
    void setMenuCaptions(const QString& print, const QString& exportCaption);

    Dataset& dataset() const { return m_model->dataset(); }
    DatasetModel* datasetModel() const { return m_model; }
    // Shows what the dataset holds now (after it was opened again).
    void refresh();

    // Runs sql into the dataset and shows its first rows at once; the rest
    // is read a slice at a time between the window's other work, shown as it
    // comes (loadProgress), until loadFinished. A title click meanwhile sorts
    // once everything is read. Throws DbError; the dataset then shows what it
    // showed.
    void load(Db& db, const QString& sql, const QVariantList& params = {});
    bool isLoading() const;
    // Stops reading; the rows read so far stay shown (loadFinished(false)).
    void stopLoading();
    // Reads the rest now (printing and export want every row).
    void finishLoading();
    // The section a title click asked to sort by while the rows are read, or -1.
    int pendingSort() const { return m_pendingSort; }

    // The pop-up menu's actions, for the window and for tests.
    void sortByTitle(int section);
    bool exportRows();

signals:
    void printRequested();
    void loadProgress(int rows);
    void loadFinished(bool complete); // false: stopped or failed, some rows unread

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void showMenu(const QPoint& pos);
    void loadSlice();
    void startReading();
    void endLoad(bool complete);

    TForm_DM& m_dm;
    // The data module may end before a window it served (a test's store, the
    // program's end): then there is no reading left to stop.
    QPointer<TForm_DM> m_dmAlive;
    DatasetModel* m_model;
    class QTimer* m_loader;
    int m_pendingSort = -1;
    bool m_readAfterPaint = false; // the first rows are still to be painted
    bool m_sortable = true;
    QString m_subject;
    QString m_exportName;
    QString m_printCaption = QStringLiteral("打印此表");
    QString m_exportCaption = QStringLiteral("导出到excel");
};
