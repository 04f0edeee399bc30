#pragma once
#include <QObject>
#include <functional>

class QLineEdit;

// Runs a lookup when a box holds exactly `length` characters: on every change
// of its text and again when the focus leaves it. A lookup that shows a
// message or moves the focus does not set off a second one meanwhile.
class LookupTrigger : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& text)>;
    // Installs itself on `edit` and is owned by it.
    LookupTrigger(QLineEdit* edit, int length, Callback callback);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fire();

    QLineEdit* m_edit;
    int m_length;
    Callback m_callback;
    bool m_running = false;
};
