#pragma once
#include <QByteArray>
#include <QString>

// Building the web pages: every value from the store or the request passes
// through escape() before it is written into a page.
namespace Html {

// Text as HTML shows it literally: & < > " ' become entities; control
// characters other than tab and newline, and the bidirectional marks,
// embeddings and isolates, are dropped.
QString escape(const QString& text);

// The style sheet every page links (served as /style.css).
const QByteArray& styleSheet();

// Who is logged in, for the head of a page; empty on the login page.
struct Viewer {
    QString merchant; // "00007 张三"
    QString csrf;     // the session's token for the logout form
};

// A whole page: title, the navigation when someone is logged in, and the
// body (HTML already escaped). `current` names the page's own link.
QByteArray page(const QString& title, const Viewer* viewer, const QString& current, const QString& body);

// A page that says one thing: an error or a notice, with a way back.
QByteArray message(const QString& title, const QString& text, const Viewer* viewer);

} // namespace Html
