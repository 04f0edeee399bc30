#pragma once
#include <QTest>
#include <QWidget>

namespace W {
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
// Presses one key.
void key(QWidget* w, Qt::Key k);
void enter(QWidget* w);
// Saves a picture of the widget as screenshots/<name>.png and returns the path.
QString screenshot(QWidget* w, const QString& name);
}
