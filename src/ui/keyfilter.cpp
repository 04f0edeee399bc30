/*
 * Screens the key presses of a line edit before the edit sees them. Enter is handled first and
 * goes no further, shortcuts and unprintable keys pass, and printable text is tested character by
 * character with admits(). The factory functions and setters return the filter, so a box's whole
 * rule can be written as one chain of calls.
 */
#include "ui/keyfilter.h"
#include "ui/dialogs.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <algorithm>

KeyFilter::KeyFilter(QLineEdit* edit, const QString& admitted, const QString& message)
    : QObject(edit), m_admitted(admitted), m_message(message)
{
    edit->installEventFilter(this);
    if (!m_admitted.isEmpty()) {
        // Typed keys are screened below; the validator only catches what does
        // not arrive as a key press (paste, drag and drop, input methods).
        const QString pattern = QStringLiteral("[%1]*").arg(QRegularExpression::escape(m_admitted));
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    }
}

KeyFilter* KeyFilter::digits(QLineEdit* edit, const QString& message)
{
    return new KeyFilter(edit, QStringLiteral("0123456789"), message);
}

KeyFilter* KeyFilter::enterOnly(QLineEdit* edit)
{
    return new KeyFilter(edit, QString(), QString());
}

bool KeyFilter::admitsAll(const QString& text) const
{
    // Empty text gives true, so a window that requires an entry has to test for that itself.
    return std::all_of(text.begin(), text.end(), [this](QChar c) { return admits(c); });
}

KeyFilter* KeyFilter::enterMovesTo(QWidget* target)
{
    m_enterTarget = target;
    return this;
}

KeyFilter* KeyFilter::onEnter(std::function<void()> action)
{
    m_enterAction = std::move(action);
    return this;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The focus moves before the action runs, so the action has the last word on where it ends
        // up. With neither set, Enter is still swallowed.
        if (m_enterTarget)
            m_enterTarget->setFocus(Qt::OtherFocusReason);
        if (m_enterAction)
            m_enterAction();
        return true;
    }
    // Shortcuts (Ctrl+C, Ctrl+V, ...) and keys without a printable character
    // (backspace, arrows, Home, Delete) go to the box unchanged.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    // One character that is not admitted discards the whole key press.
    for (const QChar c : text) {
        if (!admits(c)) {
            Dialogs::get().info(m_message);
            return true;
        }
    }
    return false;
}
