#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

// The key rule of an entry box: only the admitted characters may be typed; any
// other printable key shows a message (a plain information box) and is
// discarded. Backspace, Enter and the editing and navigation keys always pass.
// Enter may move the focus to another control or run an action; either way the
// key goes no further, so it never presses a dialog's button by accident.
// Pasted or composed text is held to the same characters by a validator.
// Both only help the operator: text inserted through the accessibility
// interface passes neither, so the window still checks what it stores.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    // Installs itself on `edit` and is owned by it. An empty `admitted` admits
    // every character (a box that only needs the Enter behaviour).
    KeyFilter(QLineEdit* edit, const QString& admitted, const QString& message);

    static KeyFilter* digits(QLineEdit* edit, const QString& message);
    static KeyFilter* enterOnly(QLineEdit* edit);

    KeyFilter* enterMovesTo(QWidget* target);
    KeyFilter* onEnter(std::function<void()> action);

    const QString& admitted() const { return m_admitted; }
    const QString& message() const { return m_message; }
    // True when every character of `text` may be typed: the check a window
    // runs on its final text.
    bool admitsAll(const QString& text) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool admits(QChar c) const { return m_admitted.isEmpty() || m_admitted.contains(c); }

    QString m_admitted;
    QString m_message;
    QPointer<QWidget> m_enterTarget;
    std::function<void()> m_enterAction;
};
