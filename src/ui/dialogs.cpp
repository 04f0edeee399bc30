#include "ui/dialogs.h"
#include "data/dberror.h"
#include "data/programfolder.h"
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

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

// Centres a box over the window it belongs to, within the screen.
void centre(QMessageBox& m)
{
    const QWidget* over = m.parentWidget() ? m.parentWidget()->window() : nullptr;
    const QScreen* screen = m.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect r = m.frameGeometry();
    r.moveCenter(over ? over->frameGeometry().center() : area.center());
    if (area.isValid()) {
        r.moveRight(qMin(r.right(), area.right()));
        r.moveBottom(qMin(r.bottom(), area.bottom()));
        r.moveLeft(qMax(r.left(), area.left()));
        r.moveTop(qMax(r.top(), area.top()));
    }
    m.move(r.topLeft());
}

// A box finds its final size only once it is up (a long text wraps, the
// window manager adds its frame), after Qt centred it by a first guess: it is
// centred again as soon as its loop runs and once more when it first comes
// to the front, framed.
class CentreWhenShown : public QObject {
public:
    explicit CentreWhenShown(QMessageBox& m) : QObject(&m), m_box(m)
    {
        m.installEventFilter(this);
        QTimer::singleShot(0, this, [this] { centre(m_box); });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate && !m_done) {
            m_done = true;
            centre(m_box);
        }
        return false;
    }

private:
    QMessageBox& m_box;
    bool m_done = false;
};

void centreWhenShown(QMessageBox& m) { new CentreWhenShown(m); }

int box(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox m(icon, title, text, buttons, parentWindow());
    centreWhenShown(m);
    return m.exec();
}
}

Dialogs& Dialogs::get()
{
    static QtDialogs real;
    return g_installed ? *g_installed : real;
}

bool Dialogs::guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const DbError& e) {
        get().engineError(e.text());
        return false;
    }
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
    centreWhenShown(m);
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
    // A bare name is offered in the shop folder, not in whatever folder the
    // program was started from.
    const QString inFolder = QDir::isAbsolutePath(proposed) ? proposed : QDir(ProgramFolder::path()).filePath(proposed);
    QFileDialog dialog(parentWindow(), caption, inFolder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(firstExtension(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
