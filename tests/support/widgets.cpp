#include "widgets.h"
#include "testenv.h"
#include <QAccessible>
#include <QSaveFile>
#include <QLineEdit>

void W::type(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void W::assistiveInput(QLineEdit* box, const QString& text)
{
    box->clear();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    QVERIFY(a && a->editableTextInterface());
    a->editableTextInterface()->insertText(0, text);
}

void W::key(QWidget* w, Qt::Key k) { QTest::keyClick(w, k); }
void W::enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

QString W::screenshot(QWidget* w, const QString& name)
{
    const QString path = TestEnv::screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    // Written under another name and renamed: the same test on the other
    // engine may be saving or reading this picture at the same moment.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && w->grab().save(&file, "PNG"))
        file.commit();
    return path;
}
