#include "cashier/ticketgrid.h"
#include "ui/dialogs.h"
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QValidator>

namespace {

bool digit(QChar c) { return c >= u'0' && c <= u'9'; }
bool latinLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
// The characters the grid takes at all; anything else is dropped unseen.
bool gridChar(QChar c) { return digit(c) || latinLetter(c) || c == u'-' || c == u'.'; }

enum class Verdict { Pass, Drop, Refuse };

Verdict verdict(int column, QChar c)
{
    switch (column) {
    case TicketGrid::Id:
        if (digit(c))
            return Verdict::Pass;
        return gridChar(c) ? Verdict::Refuse : Verdict::Drop;
    case TicketGrid::Name:
        // Registered names are mostly Chinese: letters of other scripts are
        // taken too, or such goods could never be found by name.
        return gridChar(c) || (c.unicode() >= 0x80 && c.isLetterOrNumber()) ? Verdict::Pass : Verdict::Drop;
    case TicketGrid::Amount:
        return digit(c) || c == u'-' || c == u'.' ? Verdict::Pass : Verdict::Refuse;
    case TicketGrid::Discount:
        return digit(c) || c == u'.' ? Verdict::Pass : Verdict::Refuse;
    default:
        return Verdict::Drop; // 序号, 单位, 单价 and 小计 are the program's
    }
}

// The verdict on a key: keys without a printable character (backspace,
// arrows, Tab, Escape) and shortcuts pass; of several characters, the worst counts.
Verdict verdict(int column, const QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return Verdict::Pass;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return Verdict::Pass;
    Verdict worst = Verdict::Pass;
    for (const QChar c : text) {
        const Verdict v = verdict(column, c);
        if (v == Verdict::Refuse)
            return v;
        if (v == Verdict::Drop)
            worst = v;
    }
    return worst;
}

QString refusal(int column)
{
    switch (column) {
    case TicketGrid::Id: return QStringLiteral("编号只能为数字!");
    case TicketGrid::Amount: return QStringLiteral("数量只能为数字!");
    default: return QStringLiteral("折扣只能为数字和小数点!");
    }
}

// Applies a key's verdict; true when the key goes no further.
bool screened(int column, const QKeyEvent* key)
{
    switch (verdict(column, key)) {
    case Verdict::Pass:
        return false;
    case Verdict::Refuse:
        Dialogs::get().info(refusal(column));
        return true;
    case Verdict::Drop:
        return true;
    }
    return true;
}

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// A cell just reached by the arrows has its whole text selected: the next
// arrow goes on at once, either way, rather than first moving the caret.
bool wholeSelected(const QLineEdit* editor)
{
    return editor->hasSelectedText() && editor->selectedText() == editor->text();
}

// The next column that can be typed in, `step` columns at a time; -1 when none.
int editableColumn(int column, int step)
{
    for (int c = column + step; c >= 0 && c < TicketGrid::ColumnCount; c += step) {
        if (TicketGrid::editable(c))
            return c;
    }
    return -1;
}

// Holds pasted or dropped text to the characters that may be typed.
class CellValidator : public QValidator {
public:
    CellValidator(int column, QObject* parent) : QValidator(parent), m_column(column) {}
    State validate(QString& input, int&) const override
    {
        for (const QChar c : input) {
            if (verdict(m_column, c) != Verdict::Pass)
                return Invalid;
        }
        return Acceptable;
    }

private:
    int m_column;
};

const char* const kCell = "ticketCell";

QModelIndex cellOf(const QObject* editor) { return editor->property(kCell).value<QPersistentModelIndex>(); }

} // namespace

// Makes the cell editors and screens every key typed into them.
class TicketCellDelegate : public QStyledItemDelegate {
public:
    explicit TicketCellDelegate(TicketGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        e->setProperty(kCell, QVariant::fromValue(QPersistentModelIndex(index)));
        // Names keep the characters they were registered with: only the
        // number columns are held to their characters when text is pasted.
        if (index.column() != TicketGrid::Name)
            e->setValidator(new CellValidator(index.column(), e));
        TicketGrid* grid = m_grid;
        // textChanged, not textEdited: text put in by an assistive tool counts as typed.
        QObject::connect(e, &QLineEdit::textChanged, grid, [grid, e](const QString& text) { grid->typed(cellOf(e), text); });
        grid->editorOpened(e);
        return e;
    }

    // A cell changed by the program shows in its open editor; the same text
    // is not set again, so the caret stays where the user left it.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* e = static_cast<QLineEdit*>(editor);
        const QString text = index.data().toString();
        if (e->text() != text)
            e->setText(text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        QStyledItemDelegate::setModelData(editor, model, index);
        m_grid->finished(index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (isEnter(key)) {
                m_grid->enterIn(editor, cellOf(editor));
                return true;
            }
            // Escape is the window's (leaving it asks about the ticket), not
            // the cell's: the cell keeps its text, already in the grid.
            if (key->key() == Qt::Key_Escape)
                return false;
            const QModelIndex to = m_grid->arrowTarget(editor, cellOf(editor), key->key());
            if (to.isValid()) {
                m_grid->moveOn(editor, cellOf(editor), to);
                return true;
            }
            if (screened(cellOf(editor).column(), key))
                return true;
        }
        // A message box or a menu in front is not leaving the cell: the
        // editor stays open for the typing to go on.
        if (editor && event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TicketGrid* m_grid;
};

TicketGrid::TicketGrid(QWidget* parent) : QTableWidget(0, ColumnCount, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                               QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("数量"),
                               QStringLiteral("折扣"), QStringLiteral("小计")});
    const int widths[ColumnCount] = {45, 71, 96, 64, 64, 64, 64, 64};
    for (int c = 0; c < ColumnCount; ++c)
        setColumnWidth(c, widths[c]);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setItemDelegate(new TicketCellDelegate(this));
    setLocked(false);
    clearLines();
    // A message box in front (another window) leaves the cell shown as it was.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == window())
            showSelection(hasFocusIn(now));
    });
}

bool TicketGrid::hasFocusIn(const QWidget* w) const { return w && (w == this || isAncestorOf(w)); }

// The current cell shows selected only while the grid has the focus: the
// window shows one place where typing goes.
void TicketGrid::showSelection(bool shown)
{
    if (!shown)
        clearSelection();
    else if (currentIndex().isValid() && !selectionModel()->isSelected(currentIndex()))
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

QItemSelectionModel::SelectionFlags TicketGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (!hasFocusIn(window()->focusWidget()))
        return QItemSelectionModel::Clear;
    return QTableWidget::selectionCommand(index, event);
}

bool TicketGrid::editable(int column)
{
    return column == Id || column == Name || column == Amount || column == Discount;
}

QString TicketGrid::text(int line, int column) const
{
    const QTableWidgetItem* i = item(line, column);
    return i ? i->text() : QString();
}

void TicketGrid::setText(int line, int column, const QString& text)
{
    if (QTableWidgetItem* i = item(line, column))
        i->setText(text);
}

void TicketGrid::appendLine()
{
    const int line = rowCount();
    insertRow(line);
    for (int c = 0; c < ColumnCount; ++c) {
        auto* i = new QTableWidgetItem;
        if (!editable(c))
            i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(line, c, i);
    }
    setText(line, No, QString::number(line + 1));
}

void TicketGrid::numberLines()
{
    for (int line = 0; line < rowCount(); ++line)
        setText(line, No, QString::number(line + 1));
}

void TicketGrid::deleteLine(int line)
{
    endEditing();
    if (rowCount() > 1) {
        removeRow(line);
        numberLines();
        return;
    }
    for (int c = Id; c < ColumnCount; ++c)
        setText(0, c, QString());
}

void TicketGrid::clearLines()
{
    endEditing();
    setRowCount(0);
    appendLine();
}

QList<SaleRules::LineText> TicketGrid::lines() const
{
    QList<SaleRules::LineText> out;
    for (int l = 0; l < rowCount(); ++l)
        out << SaleRules::LineText{text(l, Id),     text(l, Name),     text(l, Unit),    text(l, Price),
                                   text(l, Amount), text(l, Discount), text(l, Subtotal)};
    return out;
}

bool TicketGrid::isBlank() const
{
    for (int l = 0; l < rowCount(); ++l) {
        for (int c = Id; c < ColumnCount; ++c) {
            if (!text(l, c).trimmed().isEmpty())
                return false;
        }
    }
    return true;
}

void TicketGrid::setLines(const QList<SaleRules::LineText>& lines)
{
    clearLines();
    for (int l = 0; l < lines.size(); ++l) {
        if (l > 0)
            appendLine();
        const SaleRules::LineText& t = lines[l];
        const QString cells[] = {t.merchandiseId, t.name, t.unit, t.price, t.amount, t.discount, t.subtotal};
        for (int c = Id; c < ColumnCount; ++c)
            setText(l, c, cells[c - Id]);
    }
}

void TicketGrid::placeCursor(int line, int column)
{
    if (!isEnabled())
        return;
    setCurrentCell(line, column); // closes the editor of another cell
    if (!editable(column))
        setFocus();
    else if (!editor())
        edit(currentIndex());
}

void TicketGrid::endEditing()
{
    if (QLineEdit* e = editor())
        closeEditor(e, QAbstractItemDelegate::NoHint);
}

QLineEdit* TicketGrid::editor() const { return m_editor && !m_editor->isHidden() ? m_editor.data() : nullptr; }

void TicketGrid::setLocked(bool locked)
{
    endEditing();
    setEnabled(!locked);
    setEditTriggers(locked ? QAbstractItemView::NoEditTriggers
                           : QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                 | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TicketGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor == m_editor)
        m_editor = nullptr;
    QTableWidget::closeEditor(editor, hint);
}

// A key on the grid itself, no cell being edited: it is screened before it
// may open the cell's editor, and Enter acts as it does in an open cell.
void TicketGrid::keyPressEvent(QKeyEvent* event)
{
    const int column = currentColumn();
    if (isEnter(event)) {
        if (currentRow() >= 0 && editable(column))
            emit enterPressed(currentRow(), column);
        return;
    }
    if (screened(column, event))
        return;
    QTableWidget::keyPressEvent(event);
}

void TicketGrid::typed(const QModelIndex& cell, const QString& text)
{
    // The same text is the program's own change, passed on to the editor.
    if (!cell.isValid() || this->text(cell.row(), cell.column()) == text)
        return;
    setText(cell.row(), cell.column(), text);
    report(cell.row(), cell.column());
}

void TicketGrid::finished(const QModelIndex& cell)
{
    if (cell.isValid())
        report(cell.row(), cell.column());
}

void TicketGrid::enterIn(QLineEdit* editor, const QModelIndex& cell)
{
    if (!cell.isValid())
        return;
    const int line = cell.row(), column = cell.column();
    QPointer<QLineEdit> open(editor);
    commitData(editor); // the final text's edit rules
    if (open && !open->isHidden())
        closeEditor(open, QAbstractItemDelegate::NoHint);
    emit enterPressed(line, column);
}

// Where an arrow key leads from an open cell: Up and Down to the same column
// of the line above or below, Left and Right to the neighbouring cell that
// can be typed in once the caret is at the start or end of the text. Invalid
// when the key stays in the cell.
QModelIndex TicketGrid::arrowTarget(const QLineEdit* editor, const QModelIndex& cell, int key) const
{
    if (!cell.isValid())
        return {};
    const int line = cell.row(), column = cell.column();
    switch (key) {
    case Qt::Key_Up: return model()->index(line - 1, column);
    case Qt::Key_Down: return model()->index(line + 1, column);
    case Qt::Key_Left:
        return editor->cursorPosition() == 0 || wholeSelected(editor) ? model()->index(line, editableColumn(column, -1))
                                                                      : QModelIndex();
    case Qt::Key_Right:
        return editor->cursorPosition() == editor->text().size() || wholeSelected(editor)
            ? model()->index(line, editableColumn(column, 1))
            : QModelIndex();
    default: return {};
    }
}

// A changed cell is left as Enter leaves it, with its column's checks. A value
// the checks refuse is emptied and keeps the cursor; otherwise the cursor
// goes on, the cell it reaches open with its text selected, so typing
// replaces it.
void TicketGrid::moveOn(QLineEdit* editor, const QModelIndex& cell, const QModelIndex& to)
{
    const int line = cell.row(), column = cell.column();
    const bool changed = editor->isModified() && !editor->text().trimmed().isEmpty();
    const QPersistentModelIndex target(to);
    if (changed)
        enterIn(editor, cell);
    else
        endEditing();
    if ((changed && text(line, column).trimmed().isEmpty()) || !target.isValid())
        return;
    placeCursor(target.row(), target.column());
}

// The window's edit rules may change cells or show a message; a cell that
// closes meanwhile does not start them again.
void TicketGrid::report(int line, int column)
{
    if (m_reporting)
        return;
    m_reporting = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_reporting};
    emit cellEdited(line, column);
}
