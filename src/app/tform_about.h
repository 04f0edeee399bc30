#pragma once
#include <QDialog>

// "关于软件": the product title over a picture, with the maker's notice lines.
class TForm_about : public QDialog {
    Q_OBJECT
public:
    explicit TForm_about(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};
