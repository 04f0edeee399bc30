#pragma once
#include "cashier/salerules.h"
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

class TicketCellDelegate;

// The lines of a sale ticket in a text grid, typed in place. Each column has
// its key rule, applied to every key as it arrives, whether the cell is being
// edited already or the key opens it (a barcode scanner types like a
// keyboard). The grid keeps each cell's text in step with its editor, so the
// window reads a line while it is being typed. The arrow keys move from an
// open cell to its neighbours, a changed cell checked on the way as Enter
// checks it.
class TicketGrid : public QTableWidget {
    Q_OBJECT
public:
    enum Column { No, Id, Name, Unit, Price, Amount, Discount, Subtotal, ColumnCount };

    explicit TicketGrid(QWidget* parent = nullptr);

    static bool editable(int column);

    QString text(int line, int column) const;
    // The program's own change of a cell: no edit rules run.
    void setText(int line, int column, const QString& text);

    int lastLine() const { return rowCount() - 1; }
    void appendLine();
    // The lines below move up and are renumbered; the only line is emptied.
    void deleteLine(int line);
    // One empty line.
    void clearLines();
    QList<SaleRules::LineText> lines() const;
    // Nothing typed or looked up on any line.
    bool isBlank() const;
    void setLines(const QList<SaleRules::LineText>& lines);

    // Puts the cursor in a cell; an editable cell is opened for typing and
    // takes the focus.
    void placeCursor(int line, int column);
    // Closes an open cell editor; its text is already in the cell.
    void endEditing();
    // The open cell editor, if any.
    QLineEdit* editor() const;
    // A paid ticket: nothing can be changed or typed.
    void setLocked(bool locked);

signals:
    // The user changed a cell's text: on every change while typing and once
    // more with the final text when the editor closes.
    void cellEdited(int line, int column);
    // Enter in an editable cell, after its editor has been closed.
    void enterPressed(int line, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TicketCellDelegate;
    void editorOpened(QLineEdit* editor) { m_editor = editor; }
    void typed(const QModelIndex& cell, const QString& text);
    void finished(const QModelIndex& cell);
    void enterIn(QLineEdit* editor, const QModelIndex& cell);
    QModelIndex arrowTarget(const QLineEdit* editor, const QModelIndex& cell, int key) const;
    void moveOn(QLineEdit* editor, const QModelIndex& cell, const QModelIndex& to);
    void report(int line, int column);
    void numberLines();
    bool hasFocusIn(const QWidget* w) const;
    void showSelection(bool shown);

    QPointer<QLineEdit> m_editor;
    bool m_reporting = false;
};
