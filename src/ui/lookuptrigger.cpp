/*
 * Watches a line edit for text changes and loss of focus; both lead to fire(), which decides
 * whether the callback runs. With a length of 6, five or seven characters do nothing.
 */
#include "ui/lookuptrigger.h"
#include <QFocusEvent>
#include <QLineEdit>

LookupTrigger::LookupTrigger(QLineEdit* edit, int length, Callback callback)
    : QObject(edit), m_edit(edit), m_length(length), m_callback(std::move(callback))
{
    connect(edit, &QLineEdit::textChanged, this, &LookupTrigger::fire);
    edit->installEventFilter(this);
}

bool LookupTrigger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::FocusOut) {
        // Another window coming to the front (a message box, a menu) is not
        // leaving the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            fire();
    }
    return QObject::eventFilter(watched, event);
}

void LookupTrigger::fire()
{
    if (m_running || m_edit->text().size() != m_length)
        return;
    m_running = true;
    // The destructor lowers the flag even when the callback throws; until then, nested calls
    // return at the check above.
    struct Reset { bool& flag; ~Reset() { flag = false; } } reset{m_running};
    m_callback(m_edit->text());
}
