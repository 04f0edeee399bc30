#pragma once
#include <QString>
#include <functional>

// Every message a window shows goes through this service, so tests can put a
// scripted fake in its place. The kinds are those the shop's windows use.
class Dialogs {
public:
    enum class Kind { Info, Titled, Warning, Question, OkCancel, WarningQuestion, EngineError, Notice, Failure };

    virtual ~Dialogs() = default;

    // Plain information box: the application's title as caption, no icon, OK.
    virtual void info(const QString& text) = 0;
    // Titled box with one OK button ("系统提示", "提示", "温馨提示", ...).
    virtual void titled(const QString& title, const QString& text) = 0;
    // Titled box with Yes and No; true for Yes.
    virtual bool question(const QString& title, const QString& text) = 0;
    // Warning dialog (warning icon) with OK.
    virtual void warning(const QString& text) = 0;
    // Warning dialog with Yes and No; true for Yes.
    virtual bool warningQuestion(const QString& text) = 0;
    // A question with the buttons "确定" and "取消"; true for 确定.
    virtual bool okCancel(const QString& title, const QString& text) = 0;
    // A database error, with the engine's own text.
    virtual void engineError(const QString& text) = 0;
    // Titled box with an information icon and OK.
    virtual void notice(const QString& title, const QString& text) = 0;
    // Titled box with an error icon and OK.
    virtual void failure(const QString& title, const QString& text) = 0;

    // File dialogs; an empty result means the user cancelled. They never move
    // the working directory. A proposed name without a folder is offered in
    // the shop folder.
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& proposed, const QString& filter) = 0;

    static Dialogs& get();
    // Runs `work`, showing an engine error (DbError) it throws instead of
    // passing it on; false when one came. Every window's statements run so.
    static bool guarded(const std::function<void()>& work);
    // Replaces the service (tests); nullptr restores the real one. Not owned.
    static void install(Dialogs* d);
};

// The real service, with Qt message boxes.
class QtDialogs : public Dialogs {
public:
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
};
