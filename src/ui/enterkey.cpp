/*
 * Puts an event filter on a widget that catches both Enter keys, runs the given action and reports
 * the key as handled; other events go on to the widget.
 */
#include "ui/enterkey.h"
#include <QKeyEvent>
#include <QWidget>

namespace {
class EnterFilter : public QObject {
public:
    EnterFilter(QWidget* w, std::function<void()> action) : QObject(w), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter)
            return false;
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};
}

void onEnter(QWidget* w, std::function<void()> action)
{
    // `w` becomes the filter's parent and deletes it.
    w->installEventFilter(new EnterFilter(w, std::move(action)));
}
