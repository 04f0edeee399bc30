/*
 * Shows a dataset in a table and reads long results in slices, so that the window stays
 * responsive. A load opens the statement with its first rows and shows them; after the first paint
 * or a short delay a zero-interval timer reads the rest, and the model announces the added rows to
 * the view. Each way of ending a running read in the grid goes through one function that stops the
 * timer, emits the finished signal and carries out a sort that had to wait. Sorting and export
 * work on the shared dataset, not on a copy in the grid.
 */
#include "lists/resultgrid.h"
#include "data/identifiers.h"
#include "data/money.h"
#include "data/dataset.h"
#include "data/tform_dm.h"
#include "lists/xlsxexport.h"
#include "lists/exportaction.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTimer>
#include <QMenu>
#include <QMetaMethod>

void DatasetModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    resolve();
    endResetModel();
}

void DatasetModel::reload()
{
    beginResetModel();
    resolve();
    m_shown = m_data.rowCount();
    endResetModel();
}

// Announces the rows added since the last call: with 200 shown and 2200 read, rows 200 to 2199 are
// inserted. Does nothing when no row came.
void DatasetModel::grew()
{
    const int n = m_data.rowCount();
    if (n <= m_shown)
        return;
    beginInsertRows({}, m_shown, n - 1);
    // Raised between begin and end, because rowCount() answers from it during loading and must
    // match the announced insertion.
    m_shown = n;
    endInsertRows();
}

void DatasetModel::reordered()
{
    // The rows are the same in number, so a layout change is enough and the model need not be
    // reset.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

// Keeps m_index parallel to m_columns. It must run again whenever the columns or the statement
// change, since the position of a field may differ.
void DatasetModel::resolve()
{
    m_index.clear();
    for (const Column& c : m_columns)
        m_index << m_data.rows().columnIndex(c.field);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    // While the dataset is read, the view knows of the rows it was told of.
    return parent.isValid() ? 0 : m_data.isLoading() ? m_shown : m_data.rowCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const int column = datasetColumn(index.column());
    // A column whose field is not in the result stays blank.
    if (column < 0 || index.row() >= m_data.rowCount())
        return {};
    const ResultSet& rows = m_data.rows();
    // Translates the row on screen to the row in the result set, which differs once the data is
    // sorted.
    const int row = m_data.rowAt(index.row());
    const Column& shown = m_columns[index.column()];
    const bool empty = rows.kind(row, column) == ResultSet::Kind::Null;
    if (shown.money)
        return empty ? Money().text() : Money::fromDouble(rows.number(row, column)).text();
    // Values of another kind fall through to the plain display text.
    if (shown.merchant && rows.kind(row, column) == ResultSet::Kind::Integer)
        return Ids::merchantText(rows.integer(row, column));
    return rows.displayText(row, column);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Vertical)
        return section + 1;
    return section < m_columns.size() ? QVariant(m_columns[section].title) : QVariant();
}

ResultGrid::ResultGrid(QWidget* parent, const char* name, TForm_DM& dm, const QString& dataset)
    : QTableView(parent), m_dm(dm), m_dmAlive(&dm), m_model(new DatasetModel(dm.dataset(dataset), this)), m_loader(new QTimer(this))
{
    // Zero: a slice whenever the window has nothing else to do.
    m_loader->setInterval(0);
    connect(m_loader, &QTimer::timeout, this, &ResultGrid::loadSlice);
    setObjectName(QString::fromLatin1(name));
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ResultGrid::sortByTitle);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ResultGrid::showMenu);
}

void ResultGrid::setColumns(const QList<DatasetModel::Column>& columns)
{
    m_model->setColumns(columns);
    Form::fitColumns(this);
}

void ResultGrid::refresh()
{
    m_model->reload();
    Form::fitColumns(this);
}

namespace {
constexpr int kFirstRows = 200;    // more than a screenful
constexpr int kSliceRows = 2000;   // read between two looks at the clock
constexpr int kSliceMs = 40;       // the window answers within about this
}

void ResultGrid::load(Db& db, const QString& sql, const QVariantList& params)
{
    Dataset& d = dataset();
    // Ends an earlier read first, which emits loadFinished(false) for it.
    stopLoading();
    // On a failure the rows shown stay, and the statement they came from.
    d.openFirst(db, sql, params, kFirstRows);
    refresh();
    // The first rows were already the whole result, so no timer is needed.
    if (!d.isLoading()) {
        emit loadFinished(true);
        return;
    }
    // The first rows are painted before the rest is read; a grid that is
    // not painted soon (hidden) reads on all the same.
    m_readAfterPaint = true;
    // Either this timer or the first paint starts the reading, whichever comes first;
    // startReading() clears the flag, so the later one does nothing.
    QTimer::singleShot(isVisible() ? 200 : 0, this, &ResultGrid::startReading);
}

void ResultGrid::startReading()
{
    if (m_readAfterPaint && isLoading())
        m_loader->start();
    m_readAfterPaint = false;
}

void ResultGrid::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    // Posted instead of called, so reading begins after the paint event has returned.
    if (m_readAfterPaint)
        QTimer::singleShot(0, this, &ResultGrid::startReading);
}

bool ResultGrid::isLoading() const { return dataset().isLoading(); }

ResultGrid::~ResultGrid()
{
    // The statement being read belongs to the shared dataset: end it here.
    if (m_dmAlive && isLoading())
        dataset().stopLoading();
}

// One timer tick: reads for a limited time, shows what came and lets the event loop run before the
// next tick.
void ResultGrid::loadSlice()
{
    Dataset& d = dataset();
    if (!d.isLoading()) { // opened again or closed elsewhere
        m_loader->stop();
        m_pendingSort = -1;
        return;
    }
    QElapsedTimer t;
    t.start();
    bool more = true;
    try {
        // The clock is looked at between blocks of rows, so one slow block may exceed the limit.
        while (more && t.elapsed() < kSliceMs)
            more = d.loadMore(kSliceRows);
    } catch (const DbError& e) {
        // Rows read before the failure stay visible.
        m_model->grew();
        // Stops the timer before the message appears, so no further slice runs while it is open.
        endLoad(false);
        Dialogs::get().engineError(e.text());
        return;
    }
    // Comes before endLoad(), so that the view knows all rows when listeners are told and a
    // waiting sort runs.
    m_model->grew();
    if (more)
        emit loadProgress(d.rowCount());
    else
        endLoad(true);
}

void ResultGrid::endLoad(bool complete)
{
    m_loader->stop();
    m_readAfterPaint = false;
    dataset().stopLoading();
    // Taken and cleared before the signal, so a listener that calls back into the grid does not
    // find it and the sort runs once.
    const int section = std::exchange(m_pendingSort, -1);
    emit loadFinished(complete);
    if (section >= 0)
        sortByTitle(section);
}

void ResultGrid::stopLoading()
{
    if (!isLoading())
        return;
    // Dropped first, or endLoad() would sort rows that are about to be replaced.
    m_pendingSort = -1;
    endLoad(false);
}

// Reads the rest in one go and blocks the window meanwhile, for callers that need the complete
// result.
void ResultGrid::finishLoading()
{
    if (!isLoading())
        return;
    // Override cursors are stacked, so each way out below restores exactly one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        while (dataset().loadMore(10 * kSliceRows)) {
        }
    } catch (const DbError& e) {
        QApplication::restoreOverrideCursor();
        m_model->grew();
        endLoad(false);
        Dialogs::get().engineError(e.text());
        return;
    }
    QApplication::restoreOverrideCursor();
    m_model->grew();
    endLoad(true);
}

void ResultGrid::setMenuCaptions(const QString& print, const QString& exportCaption)
{
    m_printCaption = print;
    m_exportCaption = exportCaption;
}

void ResultGrid::sortByTitle(int section)
{
    if (!m_sortable || section < 0 || section >= m_model->columnCount())
        return;
    Dataset& d = dataset();
    // Sorting part of the rows would mix the order with the rows still to come.
    if (d.isLoading()) {
        // A later click replaces an earlier one; endLoad() carries out the last.
        m_pendingSort = section;
        emit loadProgress(d.rowCount());
        return;
    }
    // A closed dataset is read again before it can be sorted; if that fails, the sort is given up
    // and the direction stays.
    if (!d.isOpen()) {
        if (!Dialogs::guarded([&] {
            d.open(m_dm.db());
        }))
            return;
        m_model->reload();
    }
    const int column = m_model->datasetColumn(section);
    if (column < 0)
        return;
    const Qt::SortOrder order = m_dm.sortDescendingNext ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The direction belongs to the data module, not to a column or grid, so successive sorts
    // alternate whichever title is clicked. It flips after the column check, so a click on an
    // unresolved column leaves it alone.
    m_dm.sortDescendingNext = !m_dm.sortDescendingNext;
    d.sort(column, order);
    m_model->reordered();
}

// The columns the grid shows, under the titles it shows.
bool ResultGrid::exportRows()
{
    // A read still running is completed first, so the export is not limited to the rows shown so
    // far.
    finishLoading();
    Xlsx::Columns columns;
    for (int section = 0; section < m_model->columnCount(); ++section) {
        const DatasetModel::Column& c = m_model->columns().at(section);
        columns << Xlsx::Column{m_model->datasetColumn(section), c.title, c.money};
    }
    return exportWithProgress(dataset(), m_exportName.isEmpty() ? Xlsx::proposedName(m_subject) : m_exportName, this,
                              columns);
}

void ResultGrid::showMenu(const QPoint& pos)
{
    QMenu menu(this);
    // A grid whose window prints nothing offers no print item.
    QAction* print = isSignalConnected(QMetaMethod::fromSignal(&ResultGrid::printRequested))
        ? menu.addAction(m_printCaption)
        : nullptr;
    QAction* exp = menu.addAction(m_exportCaption);
    QAction* chosen = menu.exec(viewport()->mapToGlobal(pos));
    // The test for null matters: when the menu is dismissed and has no print item, both pointers
    // are null and would compare equal.
    if (chosen && chosen == print)
        emit printRequested();
    else if (chosen == exp)
        exportRows();
}
