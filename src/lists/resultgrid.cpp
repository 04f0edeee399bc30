#include "lists/resultgrid.h"
#include "data/identifiers.h"
#include "data/money.h"
#include "data/dataset.h"
#include "data/tform_dm.h"
#include "lists/xlsxexport.h"
#include "lists/exportaction.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QHeaderView>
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
    endResetModel();
}

void DatasetModel::reordered()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void DatasetModel::resolve()
{
    m_index.clear();
    for (const Column& c : m_columns)
        m_index << m_data.rows().columnIndex(c.field);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_data.rowCount();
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
    if (column < 0 || index.row() >= m_data.rowCount())
        return {};
    const ResultSet& rows = m_data.rows();
    const int row = m_data.rowAt(index.row());
    const Column& shown = m_columns[index.column()];
    const bool empty = rows.kind(row, column) == ResultSet::Kind::Null;
    if (shown.money)
        return empty ? Money().text() : Money::fromDouble(rows.number(row, column)).text();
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
    : QTableView(parent), m_dm(dm), m_model(new DatasetModel(dm.dataset(dataset), this))
{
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
    m_dm.sortDescendingNext = !m_dm.sortDescendingNext;
    d.sort(column, order);
    m_model->reordered();
}

bool ResultGrid::exportRows()
{
    return exportWithProgress(dataset(), m_exportName.isEmpty() ? Xlsx::proposedName(m_subject) : m_exportName, this);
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
    if (chosen && chosen == print)
        emit printRequested();
    else if (chosen == exp)
        exportRows();
}
