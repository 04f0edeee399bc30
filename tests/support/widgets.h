#pragma once
#include <QTest>
#include <QWidget>

#include <QApplication>
#include <QTimer>

class QLineEdit;

namespace W {
// Closes the next modal window as soon as it runs its own event loop and
// keeps its caption: for windows that a test opens with exec().
class ModalCloser {
public:
    ModalCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                m_caption = m->windowTitle();
                m_timer.stop();
                m->close();
            }
        });
        m_timer.start(10);
    }
    const QString& caption() const { return m_caption; }

private:
    QTimer m_timer;
    QString m_caption;
};

// The child of `parent` with this objectName; fails the test when missing.
template <class T>
T* find(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        QTest::qFail(qPrintable(QStringLiteral("no %1 named %2").arg(QString::fromLatin1(T::staticMetaObject.className()), QString::fromLatin1(name))), __FILE__, __LINE__);
    return w;
}

// Types text key by key, Chinese included (QTest::keyClicks stops at non-Latin-1).
void type(QWidget* w, const QString& text);
// Puts text into a box the way a screen reader or another assistive tool
// does, through the accessibility interface: past key rules and validators,
// though still cut at the box's maximum length.
void assistiveInput(QLineEdit* box, const QString& text);
// Presses one key.
void key(QWidget* w, Qt::Key k);
void enter(QWidget* w);
// Saves a picture of the widget as screenshots/<name>.png and returns the path.
QString screenshot(QWidget* w, const QString& name);
}
