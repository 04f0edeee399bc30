/*
 * Builds a window's common controls and adjusts them later. Buttons keep their text and accessible
 * name equal, and press themselves on Enter through onEnter(). Editable grid boxes start as
 * field() boxes, and their lists can be swapped while the typed text stays.
 */
#include "ui/formcontrols.h"
#include "ui/enterkey.h"
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

QPushButton* Form::button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption);
    b->setAutoDefault(false);
    // Not being the default, the button would let Enter pass: Enter on the
    // focused button presses it, as Space does.
    onEnter(b, [b] { b->click(); });
    return b;
}

void Form::setCaption(QPushButton* button, const QString& caption)
{
    button->setText(caption);
    button->setAccessibleName(caption);
}

QHBoxLayout* Form::buttonRow(std::initializer_list<QWidget*> buttons)
{
    // The row has no parent yet; the layout it is added to takes it over.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

void Form::hideTyping(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

QComboBox* Form::gridBox(QGridLayout* grid, const char* name, const QString& label)
{
    auto* box = field<QComboBox>(grid, name, label);
    // Becoming editable gives the box its line edit and a default completer, so the completer can
    // only be removed afterwards.
    box->setEditable(true);
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

void Form::replaceItems(QComboBox* box, const QStringList& items)
{
    const QSignalBlocker quiet(box);
    // clear() empties the edit text and adding to an empty box selects its first item, so the text
    // is saved first and put back last.
    const QString typed = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(typed);
}

void Form::markRequired(QWidget* box)
{
    for (QLabel* l : box->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->buddy() == box)
            l->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
}

void Form::fitColumns(QTableView* table, int widest)
{
    table->resizeColumnsToContents();
    for (int c = 0; c < table->model()->columnCount(); ++c)
        if (table->columnWidth(c) > widest)
            table->setColumnWidth(c, widest);
}

void Form::resizeWithinScreen(QWidget* window, QSize designed, const QWidget* near)
{
    // On an available area of 1280x720 the limit is 1216x684, so a design of 1300x600 opens at
    // 1216x600.
    if (const QScreen* sc = near ? near->screen() : QGuiApplication::primaryScreen())
        designed = designed.boundedTo(sc->availableGeometry().size() * 0.95);
    window->resize(designed);
}
