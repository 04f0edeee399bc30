#pragma once
#include "ui/dialogs.h"
#include <QList>

// A scripted stand-in for the dialog service. A test says which messages it
// expects, in order, and how each is answered; any other message fails the
// test. Installed for its lifetime.
class FakeDialogs : public Dialogs {
public:
    struct Message {
        Kind kind;
        QString title;
        QString text;
    };

    FakeDialogs();
    ~FakeDialogs() override;

    // Expect a message of this kind and text ("*" = any text, title "" = any), answered with
    // `answer` (Yes / 确定 when true) or, for file dialogs, with `file`.
    FakeDialogs& expect(Kind kind, const QString& text, bool answer = true, const QString& title = {});
    FakeDialogs& expectFile(const QString& file);
    // Messages shown so far; a file dialog shows as Info with its caption as
    // title and the folder or proposed name it was given as text.
    const QList<Message>& shown() const { return m_shown; }
    // True when every expected message has come.
    bool allSeen() const { return m_expected.isEmpty(); }
    QString pending() const;
    void clear();

    void info(const QString& text) override;
    void titled(const QString& title, const QString& text) override;
    bool question(const QString& title, const QString& text) override;
    void warning(const QString& text) override;
    bool warningQuestion(const QString& text) override;
    bool okCancel(const QString& title, const QString& text) override;
    void engineError(const QString& text) override;
    void notice(const QString& title, const QString& text) override;
    void failure(const QString& title, const QString& text) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& proposed, const QString& filter) override;

private:
    struct Expected {
        Kind kind;
        QString title;
        QString text;
        bool answer;
        QString file;
        bool isFile;
    };
    bool take(Kind kind, const QString& title, const QString& text, bool isFile, QString* file = nullptr);

    QList<Expected> m_expected;
    QList<Message> m_shown;
};

// Checks at the end of a test function that every expected message came.
#define VERIFY_DIALOGS(fake) QVERIFY2((fake).allSeen(), qPrintable((fake).pending()))
