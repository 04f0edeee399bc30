#pragma once
#include <QDialog>

class QLabel;
class QTimer;

// The start-up picture: shown modally while the login window comes up, at
// start and after every logout. Its timer runs for the whole run and closes
// the window at each tick, so a showing lasts at most four seconds.
class TForm_splash : public QDialog {
    Q_OBJECT
public:
    explicit TForm_splash(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QLabel* m_version;
    QTimer* m_timer;
};
