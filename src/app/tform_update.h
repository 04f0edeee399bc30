#pragma once
#include "app/updateinfo.h"
#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// "软件自动升级": checks the source in tessella.ini ([update] source) for a
// signed newer release, asks, downloads, verifies and installs it. Shown
// without blocking the desktop; kept for the whole run, so its daily check
// and its caption (the last outcome) live on between showings.
class TForm_update : public QDialog {
    Q_OBJECT
public:
    explicit TForm_update(QWidget* parent = nullptr);

    // What the checks trust and replace: the built-in key and this program's
    // file unless set otherwise (tests hand in their own).
    void setPublicKey(const QByteArray& pem) { m_publicKey = pem; }
    void setProgramFile(const QString& file) { m_programFile = file; }

    // With a source set: one check now and then one a day. Such a check is
    // quiet until it finds a newer release; from the question on it behaves
    // as the button does. Without a source the daily check stops.
    void startAutomaticChecks();
    const QTimer& dailyTimer() const { return m_daily; }

signals:
    // The new program is in place and has been started: this one should end.
    void installed();

private slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void check(bool asked);
    void install(const Update::Manifest& release);
    void abort(const QString& why, bool tell);
    void showSource();

    QPushButton* m_button = nullptr;
    QLabel* m_label = nullptr;
    QProgressBar* m_progress = nullptr;
    QTimer m_daily;
    QByteArray m_publicKey;
    QString m_programFile;
    bool m_busy = false;
};
