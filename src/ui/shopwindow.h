#pragma once
#include <QDialog>

// A function window of the shop. Its showing steps (formShow) run every time
// the program shows it, not when the desktop merely uncovers it again.
class ShopWindow : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    virtual void formShow() {}
    void showEvent(QShowEvent* event) override;
};
