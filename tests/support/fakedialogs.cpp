/*
 * Answers dialogs from a queue the test has filled, so no window waits for a user. Every dialog
 * method goes through take(), which records the message, removes the first expectation and
 * compares the two. A mismatch fails the test and answers false; an expectation left over is
 * reported by pending() through VERIFY_DIALOGS.
 */
#include "fakedialogs.h"
#include <QTest>

namespace {
const char* kindName(Dialogs::Kind k)
{
    // The switch has no default, so compilers can warn when a new kind is missing here.
    switch (k) {
    case Dialogs::Kind::Info: return "info";
    case Dialogs::Kind::Titled: return "titled";
    case Dialogs::Kind::Warning: return "warning";
    case Dialogs::Kind::Question: return "question";
    case Dialogs::Kind::OkCancel: return "okCancel";
    case Dialogs::Kind::WarningQuestion: return "warningQuestion";
    case Dialogs::Kind::EngineError: return "engineError";
    case Dialogs::Kind::Notice: return "notice";
    case Dialogs::Kind::Failure: return "failure";
    }
    return "?";
}
}

FakeDialogs::FakeDialogs() { Dialogs::install(this); }
// Leaves no dialogs installed, not those that were there before, so keep a single instance alive
// at a time.
FakeDialogs::~FakeDialogs() { Dialogs::install(nullptr); }

FakeDialogs& FakeDialogs::expect(Kind kind, const QString& text, bool answer, const QString& title)
{
    m_expected.append({kind, title, text, answer, {}, false});
    return *this;
}

FakeDialogs& FakeDialogs::expectFile(const QString& file)
{
    // File dialogs have no kind of their own: Info fills the slot and isFile tells them apart.
    m_expected.append({Kind::Info, {}, {}, true, file, true});
    return *this;
}

QString FakeDialogs::pending() const
{
    QStringList out;
    for (const Expected& e : m_expected)
        out << (e.isFile ? QStringLiteral("file dialog") : QStringLiteral("%1 \"%2\"").arg(kindName(e.kind), e.text));
    return QStringLiteral("messages expected but not shown: ") + out.join(QStringLiteral(", "));
}

void FakeDialogs::clear()
{
    m_expected.clear();
    m_shown.clear();
}

bool FakeDialogs::take(Kind kind, const QString& title, const QString& text, bool isFile, QString* file)
{
    // Recorded before any check, so shown() also lists messages that were not expected.
    m_shown.append({kind, title, text});
    const QString got = isFile ? QStringLiteral("file dialog \"%1\"").arg(title)
                               : QStringLiteral("%1 [%2] \"%3\"").arg(kindName(kind), title, text);
    if (m_expected.isEmpty()) {
        // qFail records the failure but does not leave the test function, so the code under test
        // goes on with false, as if the user had said no.
        QTest::qFail(qPrintable(QStringLiteral("unexpected message: ") + got), __FILE__, __LINE__);
        return false;
    }
    // The entry is used up even when it does not match, so the next message is compared with the
    // one after it.
    const Expected e = m_expected.takeFirst();
    // For a file dialog just its being one is checked; caption and folder can be looked up in
    // shown().
    const bool match = isFile ? e.isFile
                              : (!e.isFile && e.kind == kind && (e.text == text || e.text == QLatin1String("*")) && (e.title.isEmpty() || e.title == title));
    if (!match) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected message: %1; expected %2").arg(got, e.isFile ? QStringLiteral("file dialog") : QStringLiteral("%1 \"%2\"").arg(kindName(e.kind), e.text))),
                     __FILE__, __LINE__);
        return false;
    }
    if (file)
        *file = e.file;
    return e.answer;
}

void FakeDialogs::info(const QString& text) { take(Kind::Info, {}, text, false); }
void FakeDialogs::titled(const QString& title, const QString& text) { take(Kind::Titled, title, text, false); }
bool FakeDialogs::question(const QString& title, const QString& text) { return take(Kind::Question, title, text, false); }
void FakeDialogs::warning(const QString& text) { take(Kind::Warning, {}, text, false); }
bool FakeDialogs::warningQuestion(const QString& text) { return take(Kind::WarningQuestion, {}, text, false); }
bool FakeDialogs::okCancel(const QString& title, const QString& text) { return take(Kind::OkCancel, title, text, false); }
void FakeDialogs::engineError(const QString& text) { take(Kind::EngineError, {}, text, false); }
void FakeDialogs::notice(const QString& title, const QString& text) { take(Kind::Notice, title, text, false); }
void FakeDialogs::failure(const QString& title, const QString& text) { take(Kind::Failure, title, text, false); }

QString FakeDialogs::openFileName(const QString& caption, const QString& dir, const QString&)
{
    QString f;
    // On a mismatch f stays empty, the value Qt's own file dialogs return when cancelled.
    take(Kind::Info, caption, dir, true, &f);
    return f;
}

QString FakeDialogs::saveFileName(const QString& caption, const QString& proposed, const QString&)
{
    QString f;
    take(Kind::Info, caption, proposed, true, &f);
    return f;
}
