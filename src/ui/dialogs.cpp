#include "ui/dialogs.h"
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {
Dialogs* g_installed = nullptr;

QWidget* parentWindow() { return QApplication::activeWindow(); }

QString appTitle()
{
    const QString t = QApplication::applicationDisplayName();
    return t.isEmpty() ? QStringLiteral("Tessella") : t;
}

// The extension of a filter's first pattern ("Access Database (*.mdb)" gives
// "mdb"), or nothing for "*" and "*.*".
QString firstExtension(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    return pattern.match(filter).captured(1);
}

int box(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox m(icon, title, text, buttons, parentWindow());
    return m.exec();
}
}

Dialogs& Dialogs::get()
{
    static QtDialogs real;
    return g_installed ? *g_installed : real;
}

void Dialogs::install(Dialogs* d) { g_installed = d; }

void QtDialogs::info(const QString& text) { box(QMessageBox::NoIcon, appTitle(), text, QMessageBox::Ok); }

void QtDialogs::titled(const QString& title, const QString& text)
{
    box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
}

bool QtDialogs::question(const QString& title, const QString& text)
{
    return box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::warning(const QString& text)
{
    box(QMessageBox::Warning, QStringLiteral("警告"), text, QMessageBox::Ok);
}

bool QtDialogs::warningQuestion(const QString& text)
{
    return box(QMessageBox::Warning, QStringLiteral("警告"), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

bool QtDialogs::okCancel(const QString& title, const QString& text)
{
    QMessageBox m(QMessageBox::Question, title, text, QMessageBox::NoButton, parentWindow());
    QPushButton* ok = m.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    m.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    m.exec();
    return m.clickedButton() == ok;
}

void QtDialogs::engineError(const QString& text)
{
    box(QMessageBox::Critical, appTitle(), text, QMessageBox::Ok);
}

void QtDialogs::notice(const QString& title, const QString& text)
{
    box(QMessageBox::Information, title, text, QMessageBox::Ok);
}

void QtDialogs::failure(const QString& title, const QString& text)
{
    box(QMessageBox::Critical, title, text, QMessageBox::Ok);
}

QString QtDialogs::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), caption, dir, filter);
}

// A name typed without an extension gets the filter's, so a backup saved as
// "2026-12-15" is found again by the restore window's "*.mdb" filter.
QString QtDialogs::saveFileName(const QString& caption, const QString& proposed, const QString& filter)
{
    QFileDialog dialog(parentWindow(), caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(firstExtension(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
