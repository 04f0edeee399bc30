#pragma once
#include <QString>

class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// Lays out the small account dialogs: labelled boxes in a column, buttons
// below, a fixed size. Buttons never act as the dialog's default button, so
// Enter does only what each box's own Enter handling says.
class UserDialogForm {
public:
    explicit UserDialogForm(QDialog* dialog);
    QLineEdit* edit(const char* labelName, const QString& label, const char* name, bool secret);
    void add(const char* labelName, const QString& label, const char* name, QWidget* box);
    QPushButton* button(const char* name, const QString& caption);
    void finish();

private:
    QDialog* m_dialog;
    QGridLayout* m_grid;
    QHBoxLayout* m_buttons;
    int m_row = 0;
};
