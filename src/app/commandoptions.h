#pragma once
#include <QCommandLineParser>
#include <QStringList>

// The program's command line, read before anything starts: a mistyped option
// is refused before a window or a store is touched, and the help is printed
// on a machine without a display.
class CommandOptions {
public:
    CommandOptions();
    // Reads the program's arguments (its name first). Returns why they are
    // refused (in Chinese), or an empty text.
    QString parse(const QStringList& arguments);
    bool isSet(const QCommandLineOption& o) const { return m_parser.isSet(o); }
    QString value(const QCommandLineOption& o) const { return m_parser.value(o); }
    QStringList positional() const { return m_parser.positionalArguments(); }

    // What the chosen mode needs to run.
    enum class Needs {
        Nothing,  // a store tool: no display, no painting
        Painting, // a PDF or the web service: painted offscreen, no display
        Desktop,  // the windows
    };
    Needs needs() const;

    // The usage and every option, in the program's language.
    QString helpText() const;
    // The modes that run without a display, as the help names them.
    static QStringList modesWithoutDisplay();

    const QCommandLineOption help, home, desktop, init, ensure, upgrade, mail, date, backup, restore, rekey, version,
        statement, from, to, pdf, mailStatement, serve;

private:
    QCommandLineParser m_parser;
};

// The arguments without Qt's own options for the windows (-platform NAME,
// -style NAME, -reverse ...), which the windows' application takes itself.
QStringList withoutWindowOptions(const QStringList& arguments);
