// tessella-test: both-backends
#include "grids/tform_initgrid.h"
#include "merchants/tform_hire.h"
#include "merchants/tform_registerclient.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using K = Dialogs::Kind;

// A shop set up from nothing: a layout, two merchants, one lease.
class TestLeaseFlow : public QObject {
    Q_OBJECT
private slots:
    // Runs three windows over one store in the order a new shop needs them: a grid must exist
    // before it can be let, and a merchant before he can rent it. Each window lives in its own
    // block and is gone before the next one opens, so what the next one shows comes from the
    // store. The rows are read back at the end.
    void layoutMerchantsAndLease()
    {
        TestStore store;
        Db& db = store.db();
        FakeDialogs fake;
        const QString title = QStringLiteral("系统提示");
        {
            TForm_initgrid form;
            // Queued before show(): a dialog's answer has to wait in the fake before the step that
            // raises it.
            fake.expect(K::Titled, QStringLiteral("请认真阅读说明,然后进行操作."), true, title);
            form.show();
            W::type(W::find<QLineEdit>(&form, "Edit1"), QStringLiteral("2"));
            fake.expect(K::Question, QStringLiteral("*"), true, title);
            W::find<QPushButton>(&form, "BitBtn1")->click();
            // One pass for each of the two zones entered above, in order: zone 1 gets 3 grids at
            // 300, zone 2 gets 2 grids at 200.
            for (const auto& [grids, rent] : {std::pair{"3", "300"}, std::pair{"2", "200"}}) {
                W::type(W::find<QLineEdit>(&form, "Edit2"), QString::fromLatin1(grids));
                W::type(W::find<QLineEdit>(&form, "Edit3"), QString::fromLatin1(rent));
                fake.expect(K::Question, QStringLiteral("*"), true, title);
                // The pair holds char pointers, so the string_view makes this compare the text and
                // not the addresses. Only the last zone brings the closing message.
                if (rent == std::string_view("200"))
                    fake.expect(K::Titled, QStringLiteral("恭喜你,初始化操作完成,稍后请使用修改功能填充数据!"), true, title);
                W::find<QPushButton>(&form, "BitBtn2")->click();
            }
            VERIFY_DIALOGS(fake);
        }
        {
            TForm_registerclient form;
            form.show();
            for (const char* name : {"甲商家", "乙商家"}) {
                W::type(W::find<QLineEdit>(&form, "Edit2"), QString::fromUtf8(name));
                fake.expect(K::WarningQuestion, QStringLiteral(" 确定要增加该商家？"), true);
                fake.expect(K::Info, QStringLiteral("商家信息注册成功"));
                W::find<QPushButton>(&form, "BitBtn1")->click();
            }
            VERIFY_DIALOGS(fake);
        }
        {
            TForm_hire form;
            form.show();
            // The second merchant registered above, whose stored id is 2.
            W::type(W::find<QLineEdit>(&form, "Edit1"), QStringLiteral("00002"));
            W::type(W::find<QComboBox>(&form, "ComboBox1")->lineEdit(), QStringLiteral("2001"));
            // Naming grid 2001 fills in the 200 given to zone 2 above; the 600 typed next goes
            // into the lease as it stands.
            QCOMPARE(W::find<QLineEdit>(&form, "Edit5")->text(), QStringLiteral("200"));
            W::type(W::find<QLineEdit>(&form, "Edit4"), QStringLiteral("600"));
            auto* end = W::find<QDateEdit>(&form, "DateTimePicker2");
            // Moves the date the window proposes; the check of out_date against today plus three
            // months also proves that the proposal was today.
            end->setDate(end->date().addMonths(3));
            fake.expect(K::Info, QStringLiteral("租铺成功,请及时办理商品入店登记!"));
            W::find<QPushButton>(&form, "BitBtn1")->click();
            VERIFY_DIALOGS(fake);
        }

        const ResultSet grids = db.query(QStringLiteral("SELECT id, \"where\", price, state FROM grid ORDER BY id"));
        QStringList g;
        for (int i = 0; i < grids.rowCount(); ++i)
            g << QStringLiteral("%1/%2/%3/%4").arg(grids.integer(i, QStringLiteral("id"))).arg(grids.integer(i, QStringLiteral("where")))
                     .arg(grids.number(i, QStringLiteral("price"))).arg(grids.text(i, QStringLiteral("state")));
        // A grid's number is zone times 1000 plus its place in the zone, so zone 2 holds 2001 and
        // 2002. Only the grid let above may read 已租.
        QCOMPARE(g, (QStringList{QStringLiteral("1001/1/300/未租"), QStringLiteral("1002/1/300/未租"), QStringLiteral("1003/1/300/未租"),
                                 QStringLiteral("2001/2/200/已租"), QStringLiteral("2002/2/200/未租")}));
        const ResultSet clients = db.query(QStringLiteral("SELECT id, \"name\" FROM client ORDER BY id"));
        QCOMPARE(clients.rowCount(), 2);
        QCOMPARE(clients.text(1, QStringLiteral("name")), QStringLiteral("乙商家"));
        QCOMPARE(clients.integer(1, QStringLiteral("id")), 2);
        const ResultSet hire = db.query(QStringLiteral("SELECT * FROM hire"));
        QCOMPARE(hire.rowCount(), 1);
        QCOMPARE(hire.integer(0, QStringLiteral("grid_id")), 2001);
        QCOMPARE(hire.integer(0, QStringLiteral("client_id")), 2);
        QCOMPARE(hire.number(0, QStringLiteral("rent")), 600.0);
        QCOMPARE(hire.text(0, QStringLiteral("payed")), QStringLiteral("否"));
        QCOMPARE(hire.date(0, QStringLiteral("out_date")), QDate::currentDate().addMonths(3));
    }
};

TESSELLA_TEST_MAIN(TestLeaseFlow)
#include "tst_leaseflow.moc"
