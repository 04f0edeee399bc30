#include "ui/shopwindow.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMainWindow>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>

namespace {
// Rows a list shows at least when its window opens at its own size.
const int kRowsShown = 10;

QString settingsFile() { return ProgramFolder::file(QStringLiteral("tessella.ini")); }

QSize savedSize(const QString& window)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)$"));
    const auto m = form.match(IniFile::read(settingsFile(), QStringLiteral("windows"), window));
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

void saveSize(const QString& window, QSize size)
{
    IniFile::write(settingsFile(), QStringLiteral("windows"), window,
                   QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
}

const QMainWindow* mainWindowOf(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* main = qobject_cast<const QMainWindow*>(w->window()))
            return main;
    return nullptr;
}

// Centred over the main window's client area (the area when there is no
// main window), within the area whole, its top edge kept in it before all.
void placeWithin(QWidget* w, const QRect& area)
{
    // The frame (title bar, borders) counts: the whole window fits the area.
    if (w->minimumSize() != w->maximumSize())
        w->resize(w->size().boundedTo(area.size() - (w->frameGeometry().size() - w->size())));
    const QMainWindow* main = mainWindowOf(w->parentWidget());
    const QRect over = main && main->isVisible() ? main->frameGeometry().intersected(area) : area;
    QRect r(QPoint(0, 0), w->frameGeometry().size());
    r.moveCenter(over.isEmpty() ? area.center() : over.center());
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    w->move(r.topLeft());
}

// Places a window once more at its first activation, then goes.
class PlaceWhenActive : public QObject {
public:
    explicit PlaceWhenActive(QWidget* w) : QObject(w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate) {
            auto* w = static_cast<QWidget*>(watched);
            placeWithin(w, ShopWindow::placeArea(w->parentWidget()));
            deleteLater();
        }
        return false;
    }
};
} // namespace

QRect ShopWindow::placeArea(const QWidget* near)
{
    const QScreen* screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect area = screen->availableGeometry();
    // Below the main window's menu and tool bars, so neither is ever covered.
    const QMainWindow* main = mainWindowOf(near);
    if (main && main->isVisible() && main->centralWidget()) {
        const int clientTop = main->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
        if (clientTop > area.top() && clientTop < area.top() + area.height() / 3)
            area.setTop(clientTop);
    }
    return area;
}

void ShopWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    const QRect area = placeArea(parentWidget());
    const bool first = !m_sized;
    bool restored = false;
    if (first && !fixedSize()) {
        const QSize saved = savedSize(objectName());
        restored = saved.isValid();
        if (restored)
            resize(saved.expandedTo(minimumSize()));
        else
            growToContents(area);
    }
    m_sized = true;
    // Placed before the showing steps, which may put up a message over it.
    place(area);
    // A window manager frames the window only once it is mapped: placed
    // again when it first comes to the front, frame and all.
    if (frameGeometry().size() == size())
        new PlaceWhenActive(this);
    formShow();
    // The rows loaded by the showing steps may want wider columns.
    if (first && !restored && !fixedSize()) {
        growToContents(area);
        place(area);
    }
}

void ShopWindow::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous() && m_userSized && !objectName().isEmpty())
        saveSize(objectName(), size());
}

void ShopWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (event->spontaneous() && isVisible() && m_sized)
        m_userSized = true;
}

// Grows the window until each visible list has room for its columns and
// kRowsShown rows, as far as the area allows. A list's room is measured from
// its own size, which its layout sets at once even while the window is hidden.
// Growing stops in a direction where no list gets any of the new room (a
// list beside fixed boxes never grows taller with the window).
void ShopWindow::growToContents(const QRect& area)
{
    const QSize room = area.size() - (frameGeometry().size() - size());
    const auto fitting = [&](QSize s) { return s.expandedTo(minimumSizeHint()).boundedTo(room); };
    resize(fitting(size().expandedTo(sizeHint())));
    // What each list lacks of the room it wants.
    struct Want {
        const QTableView* list;
        QSize lack;
        QSize had;
    };
    const auto wants = [this] {
        QList<Want> out;
        for (const QTableView* t : findChildren<QTableView*>()) {
            if (!t->isVisibleTo(this))
                continue;
            const int bar = t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t);
            const QHeaderView* rowsHeader = t->verticalHeader();
            const QHeaderView* titles = t->horizontalHeader();
            const int haveW = t->width() - 2 * t->frameWidth()
                - (rowsHeader->isVisibleTo(t) ? rowsHeader->sizeHint().width() : 0);
            const int haveH = t->height() - 2 * t->frameWidth()
                - (titles->isVisibleTo(t) ? titles->sizeHint().height() : 0);
            const QSize lack(titles->length() + bar - haveW, kRowsShown * rowsHeader->defaultSectionSize() + bar - haveH);
            out << Want{t, lack, t->size()};
        }
        return out;
    };
    for (int pass = 0; pass < 3; ++pass) {
        if (layout())
            layout()->activate();
        const QList<Want> before = wants();
        QSize extra(0, 0);
        for (const Want& w : before)
            extra = extra.expandedTo(w.lack);
        const QSize was = size();
        const QSize want = fitting(was + extra);
        if (want == was)
            break;
        resize(want);
        if (layout())
            layout()->activate();
        // Only a list that lacked room and got some justifies the growth.
        bool wider = false;
        bool taller = false;
        for (const Want& w : before) {
            wider = wider || (w.lack.width() > 0 && w.list->width() > w.had.width());
            taller = taller || (w.lack.height() > 0 && w.list->height() > w.had.height());
        }
        resize(wider ? want.width() : was.width(), taller ? want.height() : was.height());
        if (!wider && !taller)
            break;
    }
}

void ShopWindow::place(const QRect& area) { placeWithin(this, area); }
