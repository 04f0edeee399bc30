/*
 * Builds a form inside a dialog it is given: labels go to the left column, boxes beside them,
 * buttons into a row below. Call finish last, because it fixes the dialog at the size its contents
 * need at that moment.
 */
#include "app/userdialog.h"
#include "ui/formcontrols.h"
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

UserDialogForm::UserDialogForm(QDialog* dialog)
    : m_dialog(dialog), m_grid(new QGridLayout), m_buttons(new QHBoxLayout)
{
    auto* box = new QVBoxLayout(dialog);
    box->setContentsMargins(28, 22, 28, 18);
    box->setSpacing(16);
    box->addLayout(m_grid);
    box->addLayout(m_buttons);
    // The stretch comes first, so buttons added later sit at the far end of the row.
    m_buttons->addStretch(1);
}

void UserDialogForm::add(const char* labelName, const QString& label, const char* name, QWidget* box)
{
    auto* l = new QLabel(label, m_dialog);
    l->setObjectName(QString::fromLatin1(labelName));
    box->setObjectName(QString::fromLatin1(name));
    // The label doubles as accessible name, so screen readers announce the box by its visible
    // caption.
    box->setAccessibleName(label);
    box->setMinimumWidth(170);
    m_grid->addWidget(l, m_row, 0);
    m_grid->addWidget(box, m_row, 1);
    ++m_row;
}

QLineEdit* UserDialogForm::edit(const char* labelName, const QString& label, const char* name, bool secret)
{
    auto* e = new QLineEdit(m_dialog);
    if (secret)
        Form::hideTyping(e);
    add(labelName, label, name, e);
    return e;
}

QPushButton* UserDialogForm::button(const char* name, const QString& caption)
{
    QPushButton* b = Form::button(m_dialog, name, caption);
    m_buttons->addWidget(b);
    return b;
}

void UserDialogForm::finish() { m_dialog->setFixedSize(m_dialog->sizeHint()); }
