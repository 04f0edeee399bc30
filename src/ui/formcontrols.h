#pragma once
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <type_traits>

// Building blocks of the shop's windows: every control carries its designer
// name as objectName and, as accessibleName, what a screen reader announces.
namespace Form {

// A button that never acts as the window's default button: Enter in a box
// must never press a button behind the operator's back. Enter on the button
// itself, once it has the focus, presses it.
QPushButton* button(QWidget* parent, const char* name, const QString& caption);
// A new caption for such a button, announced by screen readers as shown.
void setCaption(QPushButton* button, const QString& caption);

// The row of a window's buttons, in this order at the row's right end.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

// A password box: what is typed shows as "*".
void hideTyping(QLineEdit* edit);

// A labelled box in the next row of a two-column grid. For a line edit,
// maxLength > 0 caps what the box takes. A cap cuts pasted text short without
// a word, so it belongs above the longest text the window accepts; the window
// checks the trimmed text itself.
template <class T>
T* field(QGridLayout* grid, const char* name, const QString& label, int maxLength = 0)
{
    auto* box = new T(grid->parentWidget());
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(label);
    if constexpr (std::is_same_v<T, QLineEdit>) {
        if (maxLength > 0)
            box->setMaxLength(maxLength);
    }
    auto* l = new QLabel(label, grid->parentWidget());
    l->setBuddy(box);
    const int row = grid->rowCount();
    const Qt::Alignment align = std::is_base_of_v<QAbstractScrollArea, T> ? Qt::AlignRight | Qt::AlignTop
                                                                          : Qt::AlignRight | Qt::AlignVCenter;
    grid->addWidget(l, row, 0, align);
    grid->addWidget(box, row, 1);
    return box;
}

// Shows the label of a box in red: the box must be filled.
void markRequired(QWidget* box);

// An editable list of grid numbers in the next row of `grid`. Neither
// completion nor Enter changes what was typed: the list only offers.
QComboBox* gridBox(QGridLayout* grid, const char* name, const QString& label);

// Replaces the list of an editable box without a change signal; the typed
// text stays as it was.
void replaceItems(QComboBox* box, const QStringList& items);

// Sizes each column of a list to its title and the rows it shows, none wider
// than `widest` pixels (a long address or note stays readable by widening
// its column by hand).
void fitColumns(QTableView* table, int widest = 320);

// Gives a window the size it is designed for, cut down to fit the screen it
// opens on (the screen of `near`, else the primary one).
void resizeWithinScreen(QWidget* window, QSize designed, const QWidget* near);

} // namespace Form
