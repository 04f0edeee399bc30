/*
 * Shows the accounts of the users table in a read-only grid and deletes the selected one after a
 * question. refresh() runs at each showing and after each deletion, and hands the model a new
 * query result. The click handler takes only the user name from that result; everything after it
 * works on the account it finds in the store under that name.
 */
#include "app/tform_deluser.h"
#include "ui/formcontrols.h"
#include "ui/dialogs.h"
#include "data/session.h"
#include "app/users.h"
#include "data/dataset.h"
#include "data/tform_dm.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TForm_deluser::TForm_deluser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm_deluser"));
    setWindowTitle(QStringLiteral("删除用户"));

    m_model = new ResultModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();

    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("删   除"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("退  出"));
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_deluser::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2});
    auto* box = new QVBoxLayout(this);
    box->addWidget(DBGrid1);
    box->addLayout(buttons);
    setFixedSize(360, 300);
}

void TForm_deluser::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    refresh();
}

void TForm_deluser::refresh()
{
    Dialogs::guarded([&] {
        Db& db = TForm_DM::instance()->open();
        m_model->setResult(db.query(QStringLiteral("SELECT username, \"用户类型\" FROM users")));
        m_model->setTitles({QStringLiteral("用户名"), QStringLiteral("用户类型")});
    });
}

// The grid can be older than the store, so the account is looked up anew. No selection and an
// account that has gone meanwhile end in the same message, while the current login's account is
// left alone without one. Question and deletion use the name as stored.
void TForm_deluser::BitBtn1Click()
{
    const QModelIndex current = DBGrid1->currentIndex();
    // The view's row number is turned into the row of the result before the name is read.
    const QString selected = current.isValid()
        ? m_model->result().text(m_model->sourceRow(current.row()), QStringLiteral("username"))
        : QString();
    try {
        Db& db = TForm_DM::instance()->open();
        const auto account = selected.isEmpty() ? std::nullopt : Users::find(db, selected);
        if (!account) {
            Dialogs::get().info(QStringLiteral("没有找到你要删除的用户"));
            return;
        }
        // The account of the current login stays, however its letters are written.
        if (account->name.compare(Session::current().userName, Qt::CaseInsensitive) == 0)
            return;
        if (!Dialogs::get().warningQuestion(QStringLiteral("确定要删除用户") + account->name + QStringLiteral("吗？")))
            return;
        Users::remove(db, account->name);
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        // After an engine error the grid keeps its listing; it is read again only after a
        // deletion.
        return;
    }
    refresh();
}
