// tessella-test: both-backends
#include "data/resultset.h"
#include "lists/report.h"
#include "lists/reportoutput.h"
#include "lists/reportpreview.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QAction>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Fixed print moment that options() puts into each report, so the printed time can be compared
// letter for letter with PrintTimeText. Keep the two in step. The roll layouts are checked for the
// day alone, as "日期:2026-05-04", so a new date here means changing those texts too.
const QDateTime PrintTime(QDate(2026, 5, 4), QTime(9, 8, 7));
const QString PrintTimeText = QStringLiteral("2026-05-04 09:08:07");

// Turns a narrow literal holding UTF-8 bytes into a QString. It is used for the Chinese texts,
// both in SQL and in expected output.
QString u(const char* s) { return QString::fromUtf8(s); }

// pdftotext lays words out with blanks of its own choosing (and drops some
// between Chinese characters): compare texts without any blanks.
QString squeezed(QString s)
{
    // The class \s covers line breaks and form feeds as well as blanks, so a text that wraps
    // inside its cell still matches its one-line form: "共有 2 条记录" becomes "共有2条记录".
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    return s;
}

// A small shop: three merchants (one with empty values), two grids, three
// goods, sales lines, a restock, an assistant, a login and a receipt.
void fillShop(Db& db)
{
    // Leases and arrivals are dated relative to the day of the run, because the expiry and
    // new-arrivals rows expect them at a certain distance from today. Sales, log and restock rows
    // carry fixed dates, since those are compared as printed text or not at all.
    const QDate today = QDate::currentDate();
    db.exec(u("INSERT INTO client (id, \"name\", idcard, tel, mobile, postalcode, address) VALUES "
              "(1, '张三', '110101199001011234', '010-61234567', '13800000001', '100000', '北京市海淀区一路1号'), "
              "(2, '李四', NULL, NULL, NULL, NULL, NULL), "
              "(3, '王五', '', '', '13900000003', '', '')"));
    // Grid 1002 has no standard and the price 250.5, which the tests expect to print as 250.50.
    // The text 小格 belongs to the let grid 1001 only, so its absence shows that a list holds vacant
    // grids alone.
    db.exec(u("INSERT INTO grid (id, \"where\", price, state, standard) VALUES "
              "(1001, 1, 300, '已租', '小格'), (1002, 1, 250.5, '空闲', NULL)"));
    // The two leases end 2 and 3 days from now, which gives the expiry report two rows with 张三
    // ahead of 李四.
    db.exec(u("INSERT INTO hire (grid_id, client_id, rent, payed, in_date, out_date) VALUES (1001, 1, 300, '是', ?, ?), "
              "(1002, 2, 250.5, '否', ?, ?)"),
            {today.addDays(-30), today.addDays(2), today.addDays(-20), today.addDays(3)});
    // Stock against alarm value decides the restock alert: the scarf has 1 against 2 and the soap
    // 0 against 3, so both are expected, while the cup has 5 against 2 and is not counted. The
    // arrival dates of today, yesterday and 30 days ago likewise put only the first two goods
    // among the new arrivals.
    db.exec(u("INSERT INTO merchandise (id, \"name\", \"type\", \"unit\", price, storage, sale, \"sum\", alarm, indate, "
              "allsum, allsale, discount) VALUES "
              "(1001001, '羊毛围巾', '服饰', '条', 20, 1, 3, 60, 2, ?, 100, 5, 1), "
              "(1001002, '陶瓷杯', '', '个', 12.5, 5, 0, 0, 2, ?, 0, 0, 0.8), "
              "(1002001, '手工皂', '日用', '块', 8, 0, 1, 8, 3, ?, 8, 1, 1)"),
            {today, today.addDays(-1), today.addDays(-30)});
    db.exec(u("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 1001001), (1001, 1001002), (1002, 1002001)"));
    db.exec(u("INSERT INTO ss (client_id, merchandise_id) VALUES (1, 1001001), (1, 1001002), (2, 1002001)"));
    // Two sales: 3 × 20 = 60 by assistant 01 and 1 × 8 = 8 without an assistant. The performance
    // report therefore expects 60.00, and the sales list is given totals of 4 pieces and 68.00.
    db.exec(u("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", \"operator\", guider_id, "
              "price) VALUES (2605040001, 1, 1001001, 3, 1, ?, '收银甲', '01', 20), "
              "(2605040002, 1, 1002001, 1, 1, ?, '收银乙', NULL, 8)"),
            {QDateTime(QDate(2026, 5, 4), QTime(10, 0)), QDateTime(QDate(2026, 5, 4), QTime(11, 30))});
    db.exec(u("INSERT INTO log (\"用户名\", \"登录时间\", \"退出时间\") VALUES ('admin', ?, ?)"),
            {QDateTime(QDate(2026, 5, 3), QTime(8, 0)), QDateTime(QDate(2026, 5, 3), QTime(18, 0))});
    db.exec(u("INSERT INTO guider (id, \"name\", tel, mobile, email) VALUES ('01', '赵导购', '6543210', '13700000007', "
              "'zhao@shop.cn')"));
    db.exec(u("INSERT INTO buhuo (client_id, client_name, grid_id, merchandise_id, merchandise_name, amount, do_date, "
              "\"operator\") VALUES (1, '张三', 1001, 1001001, '羊毛围巾', 5, ?, 'admin')"),
            {QDate(2026, 5, 2)});
    // The xj column is price × amount × discount: 20 × 2 × 1 = 40 and 12.5 × 1 × 0.8 = 10.
    // Together they make the 50.00元 that the receipt row passes in as its total.
    db.exec(u("INSERT INTO tempsale (order_id, id, \"name\", \"unit\", price, amount, discount, xj) VALUES "
              "(1, 1001001, '羊毛围巾', '条', 20, 2, 1, 40), (2, 1001002, '陶瓷杯', '个', 12.5, 1, 0.8, 10)"));
}

// Builds the options used by the tests: the given values plus the fixed print time. Row order,
// page size and margins keep their defaults unless a test sets them on the returned copy.
ReportOptions options(const ReportValues& values = {})
{
    ReportOptions o;
    o.values = values;
    o.printTime = PrintTime;
    return o;
}

// Every word lies inside the margins and no two words of a page overlap.
// The text holds t, blanks aside.
bool has(const QString& text, const QString& t)
{
    // Only t is squeezed here, so the caller must pass a text that has been through squeezed()
    // already. With a raw page text a match such as "第1页" would be missed whenever the extraction
    // left blanks in it.
    return text.contains(squeezed(t));
}

// Works on the word boxes read back from the finished PDF, so it judges what was really drawn and
// not what the layout intended. A failing QVERIFY returns from this helper only: the test is
// marked failed, but the caller's next lines still run.
void checkWordsInside(const QString& pdf, const QMarginsF& marginsMm)
{
    // Page size and margins come in millimetres and are brought to points, 72 to the inch of 25.4
    // mm, to be comparable with the word boxes. An A4 width of 210 mm becomes about 595.3 points.
    const QSizeF page = PdfText::pageSizeMm(pdf) * 72 / 25.4;
    const double mm = 72 / 25.4;
    // The allowed area is half a point wider on each side to absorb rounding. The origin moves out
    // by 0.5, so the size must grow by 1 to move the far edges as well: with 10 mm margins on A4
    // the area runs from about 27.8 to 567.4 points across.
    const QRectF inside(marginsMm.left() * mm - 0.5, marginsMm.top() * mm - 0.5,
                        page.width() - (marginsMm.left() + marginsMm.right()) * mm + 1,
                        page.height() - (marginsMm.top() + marginsMm.bottom()) * mm + 1);
    const QList<PdfText::Word> words = PdfText::words(pdf);
    // Without any words both loops below would have nothing to check and an empty page would pass.
    QVERIFY(!words.isEmpty());
    for (const PdfText::Word& w : words)
        QVERIFY2(inside.contains(w.box), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 leaves the page")
                                                        .arg(w.text).arg(w.box.x()).arg(w.box.y())
                                                        .arg(w.box.width()).arg(w.box.height())));
    // Starting j after i compares each pair once and never a word with itself.
    for (int i = 0; i < words.size(); ++i)
        for (int j = i + 1; j < words.size(); ++j) {
            // Boxes are measured within their own page, so words at the same place on different
            // pages do not collide.
            if (words[i].page != words[j].page)
                continue;
            const QRectF both = words[i].box.intersected(words[j].box);
            // Neighbouring boxes may touch or share a sliver: a pair fails only when the common
            // area is at least 0.3 points both wide and high. Boxes that lie apart give an empty
            // intersection and pass.
            QVERIFY2(both.width() < 0.3 || both.height() < 0.3,
                     qPrintable(words[i].text + QStringLiteral(" overlaps ") + words[j].text));
        }
}

} // namespace

// Prints reports to PDF and checks the text, page sizes and word positions read back from the
// files. Tests that need the database go through print(), which lets the dataset supply the rows;
// the others hand a ResultSet straight to Reports::render and writeReportPdf. The PDFs share
// m_dir, so each test uses a folder or file name of its own.
class TestReports : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Prints a layout over its dataset through the output service; the job's PDF.
    QString print(TForm_DM& dm, const QString& name, ReportOptions o, PdfFolderOutput& out)
    {
        // The output is not passed to preview(); out is only read afterwards, so it has to be
        // alive before this call. The newest job is the one taken, which lets one out serve
        // several prints in a row. Without a job the result is an empty path, since last() may not
        // be called on an empty list.
        Reports::preview(name, dm, std::move(o));
        return out.jobs().isEmpty() ? QString() : out.jobs().last().file;
    }

private slots:
    // TESSELLA_KEEP_PDFS=1 keeps the PDFs to look at.
    void initTestCase()
    {
        // Only the presence of the variable counts, not its value. The same choice is read back
        // later through autoRemove() to decide whether the preview picture is saved.
        if (qEnvironmentVariableIsSet("TESSELLA_KEEP_PDFS")) {
            m_dir.setAutoRemove(false);
            qInfo("PDFs in %s", qPrintable(m_dir.path()));
        }
    }

    // One row for each print case. The row name also becomes the name of the output folder, so it
    // must be unique and usable as a path.
    void everyLayoutPrintsItsDataset_data()
    {
        // The << values of each row below must follow these columns in number, order and type.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("sql");       // replaces the dataset's statement when given
        QTest::addColumn<ReportValues>("values");
        QTest::addColumn<QStringList>("texts"); // each on the page
        QTest::addColumn<QStringList>("order"); // on the page in this order
        QTest::addColumn<QStringList>("absent");
        // Expected record count, read only for A4 layouts. The receipt prints no count and gives
        // -1, which is never looked at.
        QTest::addColumn<int>("rows");

        const ReportValues op{{ReportSlot::Operator, u("管理员甲")}};
        // The headers differ from layout to layout: this one carries the operator and a print time
        // after a blank, the next a print time after a narrow colon and no operator. The balance
        // report uses a wide colon and spells its text out itself.
        const QStringList opHeader{u("操作员 管理员甲"), u("打印时间 ") + PrintTimeText};
        const QStringList timeHeader{u("打印时间:") + PrintTimeText};
        // Lets a row write its further texts as a braced list, which converts to a QStringList as
        // a function argument but could not stand on the right of a + operator.
        auto plus = [](QStringList a, const QStringList& b) { return a + b; };

        // The two names of the restock alert are told apart.
        QTest::newRow("alarm") << u("TForm_alarmrep") << QString() << op
                               << plus(opHeader, {u("商家补货通知"), u("商家编号"), u("姓名"), u("电话"), u("手机"),
                                                  u("铺位编号"), u("商品编号"), u("商品名称"), u("警告值"), u("库存量"),
                                                  u("010-61234567"), u("13800000001")})
                               << QStringList{u("张三"), u("羊毛围巾"), u("李四"), u("手工皂")} << QStringList() << 2;
        // No operator is passed, and the label 操作员 must then be missing from the page altogether.
        QTest::newRow("balance by grid")
            << u("Tform_balancerep1") << QString() << ReportValues()
            << QStringList{u("打印时间：") + PrintTimeText, u("销售总表(按铺位)"), u("铺位编号"), u("销售量"), u("销售额"),
                           u("库存量"), u("已结帐款"), u("60.00"), u("100.00")}
            << QStringList() << QStringList{u("操作员")} << 2;
        // The subject is only text put before the title and does not filter: the soap from grid
        // 1002 is still expected under "1001铺位的", which makes three rows.
        QTest::newRow("grid goods sales")
            << u("Tform_balancerep2") << QString() << ReportValues{{ReportSlot::Subject, u("1001铺位的")}}
            << plus(timeHeader, {u("1001铺位的铺位商品销售信息"), u("本期销售量"), u("本期销售金额"), u("60.00")})
            << QStringList{u("羊毛围巾"), u("陶瓷杯"), u("手工皂")} << QStringList() << 3;
        // The order list also fixes the foot of the page: the record count comes after the row,
        // and the signature line after the count.
        QTest::newRow("restock")
            << u("TForm_buhuorep") << u("SELECT * FROM buhuo") << op
            << plus(timeHeader, {u("补货信息"), u("操作员： 管理员甲"), u("商家姓名"), u("格子编号"), u("补货数量"),
                                 u("补货日期"), u("2026-05-02"), u("商家签字：")})
            << QStringList{u("张三"), u("羊毛围巾"), u("共有 1 条记录"), u("商家签字：")} << QStringList() << 1;
        // The subtitle describes a search but does not carry it out, so all three merchants are
        // expected although it names 张三. Its double blanks do not matter, as both sides are
        // squeezed before comparing.
        QTest::newRow("merchants")
            << u("TForm_clientupdaterep") << QString()
            << ReportValues{{ReportSlot::Operator, u("管理员甲")}, {ReportSlot::Subtitle, u("姓名  =  张三")}}
            << plus(opHeader, {u("商家列表信息"), u("姓名 = 张三"), u("身份证号"), u("地址"), u("邮政编码"),
                               u("110101199001011234"), u("北京市海淀区一路1号")})
            << QStringList{u("张三"), u("李四"), u("王五")} << QStringList() << 3;
        // The statement leaves out the address and idcard columns. Their captions must still print
        // over blank cells, and the falling ids must give 王五, 李四, 张三.
        QTest::newRow("merchants without address")
            << u("TForm_clientupdaterep") << u("SELECT id, \"name\", tel FROM client ORDER BY id DESC") << op
            << plus(opHeader, {u("地址"), u("010-61234567")}) << QStringList{u("王五"), u("李四"), u("张三")}
            << QStringList{u("北京市"), u("110101199001011234")} << 3;
        // The day count is passed as a string and shows up inside a fixed sentence, "到期天数为：3 天".
        QTest::newRow("expiry")
            << u("TForm_deaddaterep") << QString()
            << ReportValues{{ReportSlot::Operator, u("管理员甲")}, {ReportSlot::Days, u("3")}}
            << plus(opHeader, {u("铺位到期信息"), u("到期天数为：3 天"), u("电话号码"), u("到期日期"), u("剩余天数")})
            << QStringList{u("张三"), u("李四")} << QStringList() << 2;
        QTest::newRow("grids")
            << u("TForm_gridupdaterep") << u("SELECT * FROM grid ORDER BY id DESC") << op
            << plus(opHeader, {u("铺位列表信息"), u("所在区域"), u("铺位价格"), u("铺位状态"), u("铺位规格"), u("250.50"),
                               u("300.00"), u("小格")})
            << QStringList{u("1002"), u("1001")} << QStringList() << 2;
        QTest::newRow("assistant performance")
            << u("TForm_guidermarkrep") << QString() << ReportValues()
            << plus(timeHeader, {u("导购员业绩统计"), u("业绩（元）"), u("email"), u("赵导购"), u("zhao@shop.cn"),
                                 u("60.00")})
            << QStringList() << QStringList() << 1;
        QTest::newRow("login log")
            << u("TForm_logrep") << QString() << op
            << plus(opHeader, {u("系统日志信息"), u("用户名"), u("登录时间"), u("退出时间"), u("2026-05-03 08:00:00"),
                               u("2026-05-03 18:00:00")})
            << QStringList() << QStringList() << 1;
        // The totals are values handed in by the caller, not sums made by this test's dataset.
        // They must print after the last sale and before the record count.
        QTest::newRow("sales")
            << u("TForm_saleinforep") << QString()
            << ReportValues{{ReportSlot::Operator, u("管理员甲")},
                            {ReportSlot::Subtitle, u("商品编号  =  1001001")},
                            {ReportSlot::TotalAmount, u("4")},
                            {ReportSlot::TotalMoney, u("68.00")}}
            << plus(opHeader, {u("销售信息明细表"), u("商品编号 = 1001001"), u("销售单编号"), u("商家姓名"),
                               u("销售日期"), u("操作员"), u("销售总量 4"), u("销售总额 68.00"), u("收银甲")})
            << QStringList{u("2605040001"), u("2605040002"), u("总 计："), u("共有 2 条记录")} << QStringList() << 2;
        QTest::newRow("stock A4")
            << u("TForm_storagerep1") << QString() << ReportValues()
            << plus(timeHeader, {u("商品库存信息"), u("编号"), u("名称"), u("单价"), u("本期量"), u("总销量"), u("12.50")})
            << QStringList{u("1001001"), u("1001002"), u("1002001")} << QStringList() << 3;
        // The roll form has its own wording, with the day in place of the full print time and "共
        // 3条记录" as the count, and it carries no page number.
        QTest::newRow("stock roll")
            << u("TForm_storagerep2") << QString() << ReportValues()
            << QStringList{u("商品库存信息"), u("日期:2026-05-04"), u("商品编号"), u("库存"), u("共 3条记录")}
            << QStringList{u("羊毛围巾"), u("陶瓷杯"), u("手工皂")} << QStringList{u("第 1 页")} << 3;
        // The title value takes the place of 购物清单, which therefore must not appear. The statement
        // orders by order_id so that the scarf comes before the cup.
        QTest::newRow("receipt")
            << u("TForm_tempsale") << u("SELECT * FROM tempsale ORDER BY order_id")
            << ReportValues{{ReportSlot::Title, u("小店购物小票")}, {ReportSlot::Ticket, u("单号:26050400001")},
                            {ReportSlot::Total, u("50.00元")}, {ReportSlot::Paid, u("100.00元")},
                            {ReportSlot::Change, u("50.00元")}, {ReportSlot::Operator, u("收银甲")},
                            {ReportSlot::Tel, u("6543210")}}
            << QStringList{u("小店购物小票"), u("单号:26050400001"), u("日期:2026-05-04"), u("小计"), u("合计:50.00元"),
                           u("收款:100.00元"), u("找零:50.00元"), u("收款员:收银甲"), u("电话:6543210"), u("40.00")}
            << QStringList{u("羊毛围巾"), u("陶瓷杯")} << QStringList{u("购物清单"), u("第 1 页")} << -1;
        QTest::newRow("leases")
            << u("TForm_updategoodsrep1") << QString() << ReportValues{{ReportSlot::Subject, u("张三的")}}
            << plus(timeHeader, {u("张三的铺位信息"), u("租金已付"), u("开始日期"), u("300.00"), u("是")})
            << QStringList() << QStringList() << 2;
        QTest::newRow("goods")
            << u("TForm_updategoodsrep2") << QString() << ReportValues{{ReportSlot::Subject, u("1001铺位的")}}
            << plus(timeHeader, {u("1001铺位的商品信息"), u("类型"), u("单位"), u("折扣"), u("本期额"), u("总售额"),
                                 u("警告值"), u("服饰")})
            << QStringList{u("羊毛围巾"), u("陶瓷杯"), u("手工皂")} << QStringList() << 3;
        // Shares its title with the performance report, so only the contact columns tell the two
        // apart here.
        QTest::newRow("assistants")
            << u("TForm_updateguiderrep") << u("SELECT * FROM guider") << ReportValues()
            << plus(timeHeader, {u("导购员业绩统计"), u("赵导购"), u("6543210"), u("13700000007"), u("zhao@shop.cn")})
            << QStringList() << QStringList() << 1;
        // Only grid 1002 is vacant. The absent 小格, the standard of the let grid 1001, proves that
        // the replaced statement took effect.
        QTest::newRow("vacant grids")
            << u("TForm_vacantrep") << u("SELECT * FROM grid WHERE state = '空闲'")
            << ReportValues{{ReportSlot::Operator, u("管理员甲")}, {ReportSlot::Subtitle, u("铺位状态  =  空闲")}}
            << plus(opHeader, {u("空铺信息"), u("铺位状态 = 空闲"), u("1002"), u("250.50")}) << QStringList()
            << QStringList{u("小格")} << 1;
        // As the soap arrived 30 days ago it must stay out, while the goods of today and yesterday
        // print in that order.
        QTest::newRow("new arrivals")
            << u("Tnewcomerep") << QString()
            << ReportValues{{ReportSlot::Operator, u("管理员甲")}, {ReportSlot::Days, u("7")}}
            << plus(opHeader, {u("新到商品信息"), u("设置的新品天数为：7 天"), u("到货日期")})
            << QStringList{u("羊毛围巾"), u("陶瓷杯")} << QStringList{u("手工皂")} << 2;
    }

    // Checks one row in a fresh store: page count and size first, then the wanted texts, their
    // order, and the texts that must not print.
    void everyLayoutPrintsItsDataset()
    {
        QFETCH(QString, layout);
        QFETCH(QString, sql);
        QFETCH(ReportValues, values);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, order);
        QFETCH(QStringList, absent);
        QFETCH(int, rows);

        TestStore store;
        TForm_DM& dm = store.dataModule();
        fillShop(dm.db());
        const ReportLayout* l = Reports::layout(layout);
        QVERIFY(l);
        // An empty statement keeps the one the dataset already has, so such rows test the built-in
        // query as well as the layout. It has to be replaced before printing.
        if (!sql.isEmpty())
            dm.dataset(l->dataset).setSql(sql);
        PdfFolderOutput out(m_dir.filePath(QStringLiteral("layouts/") + QTest::currentDataTag()));
        const QString pdf = print(dm, layout, options(values), out);

        QCOMPARE(PdfText::pages(pdf), 1);
        const QSizeF size = PdfText::pageSizeMm(pdf);
        if (l->frame == ReportLayout::Frame::A4) {
            QVERIFY2(qAbs(size.width() - 210) < 0.5 && qAbs(size.height() - 297) < 0.5, "an A4 page");
            // Page number and count are added to the wanted texts here, as they are common to the
            // A4 layouts: rows = 2 asks for "共有 2 条记录".
            texts << u("第 1 页") << u("共有 %1 条记录").arg(rows);
        } else {
            QVERIFY2(qAbs(size.width() - 58) < 0.5, "a 58 mm roll page");
        }
        const QString text = squeezed(PdfText::text(pdf));
        for (const QString& t : texts)
            QVERIFY2(text.contains(squeezed(t)), qPrintable(t + QStringLiteral(" is missing in: ") + text));
        // Each search starts behind the previous match, so a text counts only when it comes after
        // the one before it, even if it also occurs earlier on the page.
        qsizetype at = 0;
        for (const QString& t : order) {
            const qsizetype next = text.indexOf(squeezed(t), at);
            QVERIFY2(next >= 0, qPrintable(t + QStringLiteral(" is out of order in: ") + text));
            // The step must use the squeezed length, as the match was made without blanks: "总 计："
            // has four characters but takes up only three in the text.
            at = next + squeezed(t).size();
        }
        for (const QString& t : absent)
            QVERIFY2(!text.contains(squeezed(t)), qPrintable(t + QStringLiteral(" should not print")));
    }

    // Every layout over an empty dataset: one page with its captions and a count of 0.
    void emptyDatasetsPrintOnePage()
    {
        // The store is left unfilled, so datasets that run a query find no rows, and two others
        // are given results by hand.
        TestStore store;
        TForm_DM& dm = store.dataModule();
        dm.dataset(QStringLiteral("ADOQuery_buhuo")).setSql(QStringLiteral("SELECT * FROM buhuo"));
        // These two datasets get a result with one column and no rows in place of a statement, so
        // their layouts have something to print from.
        dm.dataset(QStringLiteral("ADOQuery_statement")).setResult(ResultSet(QStringList{QStringLiteral("铺位编号")}));
        dm.dataset(QStringLiteral("ADOQuery_shiftslip")).setResult(ResultSet(QStringList{QStringLiteral("item")}));
        PdfFolderOutput out(m_dir.filePath(QStringLiteral("empty")));
        const QStringList names = Reports::names();
        // Pins the number of layouts. Adding one fails here on purpose, so that its record count
        // text can be sorted into the cases below.
        QCOMPARE(names.size(), 22);
        for (const QString& name : names) {
            const QString pdf = print(dm, name, options(), out);
            QCOMPARE(PdfText::pages(pdf), 1);
            const QString text = squeezed(PdfText::text(pdf));
            const ReportLayout* l = Reports::layout(name);
            QVERIFY2(text.contains(squeezed(l->columns.front().caption)), qPrintable(name));
            // The roll stock list words its count differently, and the four layouts named below
            // are not checked for a count or title. For the rest the title is compared as it
            // stands against squeezed text, so a title containing a blank would not be found.
            if (name == u("TForm_storagerep2"))
                QVERIFY(has(text, u("共 0条记录")));
            else if (name != u("TForm_tempsale") && name != u("TForm_statementrep") && name != u("TForm_shiftrep")
                     && name != u("TForm_shiftrepA4"))
                QVERIFY2(has(text, u("共有 0 条记录")) && text.contains(l->title), qPrintable(name + text));
        }
    }

    // Header and captions on every page, title and summary once, each row
    // once and in order, pages numbered up to the page count.
    void longListsRunOverPages()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        Db& db = dm.db();
        {
            // Puts the 90 inserts into one transaction. The commit has to come before the block
            // ends, and the block ends before the report reads the table.
            Transaction t(db);
            // The number is padded to three digits, 客户001号 to 客户090号, and the pattern further down
            // reads it back; toInt() turns "001" into 1.
            for (int i = 1; i <= 90; ++i)
                db.exec(u("INSERT INTO client (id, \"name\", tel) VALUES (?, ?, ?)"),
                        {i, u("客户%1号").arg(i, 3, 10, QLatin1Char('0')), u("tel%1").arg(i)});
            t.commit();
        }
        dm.dataset(QStringLiteral("ADOQuery_client")).setSql(u("SELECT * FROM client ORDER BY id"));
        PdfFolderOutput out(m_dir.filePath(QStringLiteral("long")));
        const QString pdf = print(dm, u("TForm_clientupdaterep"), options({{ReportSlot::Operator, u("甲")}}), out);

        const int pages = PdfText::pages(pdf);
        // Three pages are the least that include a middle one, which may show neither the title
        // nor the record count.
        QVERIFY(pages >= 3);
        QCOMPARE(out.jobs().last().pages, pages);
        int next = 1;
        for (int p = 1; p <= pages; ++p) {
            const QString text = squeezed(PdfText::text(pdf, p));
            QVERIFY(has(text, u("操作员 甲")));
            QVERIFY(has(text, u("打印时间 ") + PrintTimeText));
            QVERIFY(has(text, u("身份证号")) && has(text, u("邮政编码")));
            QVERIFY(has(text, u("第 %1 页").arg(p)));
            // Comparing with the condition checks both ways: the title must be on page 1 and must
            // be missing from each later page. The record count is treated the same for the last
            // page.
            QCOMPARE(has(text, u("商家列表信息")), p == 1);
            QCOMPARE(has(text, u("共有 90 条记录")), p == pages);
            QRegularExpressionMatchIterator it = QRegularExpression(u("客户(\\d+)号")).globalMatch(text);
            // The counter runs on across pages, so a row that is lost, doubled at a page break or
            // out of order breaks the sequence at once.
            while (it.hasNext())
                QCOMPARE(it.next().captured(1).toInt(), next++);
        }
        // The loop alone would not notice rows missing at the end; only after row 90 does the
        // counter stand at 91.
        QCOMPARE(next, 91);
        const QString last = squeezed(PdfText::text(pdf, pages));
        QVERIFY(has(last, u("第 %1 页").arg(pages)));
    }

    // Values hold for one print only: a subject, a subtitle or a replaced title
    // does not carry over into the next print.
    void runTimeValuesHoldForOnePrint()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        fillShop(dm.db());
        PdfFolderOutput out(m_dir.filePath(QStringLiteral("values")));
        const ReportValues grid1001{{ReportSlot::Subject, u("1001铺位的")}};
        // The second pass is the real check: a subject put in front of a stored title would pile
        // up and give "1001铺位的1001铺位的商品信息".
        for (int i = 0; i < 2; ++i) {
            const QString text = squeezed(PdfText::text(print(dm, u("TForm_updategoodsrep2"), options(grid1001), out)));
            QVERIFY(has(text, u("1001铺位的商品信息")));
            QVERIFY(!has(text, u("1001铺位的1001")));
        }
        // Prints with the subtitle and then without it, through the same dm and out, so anything
        // kept from the first print would show in the second.
        QString text = squeezed(PdfText::text(
            print(dm, u("TForm_clientupdaterep"), options({{ReportSlot::Subtitle, u("编号  =  1")}}), out)));
        QVERIFY(has(text, u("编号 = 1")));
        text = squeezed(PdfText::text(print(dm, u("TForm_clientupdaterep"), options(), out)));
        QVERIFY(!has(text, u("编号 = 1")));

        // A title value replaces the layout's own title for this print; the next print without one
        // must show the layout's title again.
        text = squeezed(PdfText::text(
            print(dm, u("TForm_storagerep1"), options({{ReportSlot::Title, u("1号商家的商品库存信息")}}), out)));
        QVERIFY(has(text, u("1号商家的商品库存信息")));
        text = squeezed(PdfText::text(print(dm, u("TForm_storagerep1"), options(), out)));
        QVERIFY(has(text, u("商品库存信息")) && !has(text, u("1号商家")));

        text = squeezed(PdfText::text(print(dm, u("TForm_deaddaterep"),
                                            options({{ReportSlot::Days, u("3")}, {ReportSlot::Operator, u("甲")}}), out)));
        QVERIFY(has(text, u("到期天数为：3 天")) && has(text, u("操作员 甲")));
        text = squeezed(PdfText::text(print(dm, u("TForm_deaddaterep"), options(), out)));
        QVERIFY(!has(text, u("到期天数为")) && !has(text, u("操作员 甲")));
        // A day count the window left empty still prints its fixed texts.
        text = squeezed(PdfText::text(print(dm, u("TForm_deaddaterep"), options({{ReportSlot::Days, QString()}}), out)));
        // It is the presence of the key that counts, not its content: with no Days value the
        // sentence is left out, as checked just above, while an empty one prints the sentence with
        // nothing in the gap.
        QVERIFY(has(text, u("到期天数为： 天")));
    }

    // A grid's sort order, passed with the print, is the printed order.
    void rowsPrintInTheGivenOrder()
    {
        ResultSet rows(QStringList{QStringLiteral("id"), QStringLiteral("name")});
        rows.appendRow({1, u("甲商品")});
        rows.appendRow({2, u("乙商品")});
        rows.appendRow({3, u("丙商品")});
        ReportOptions o = options();
        // Holds row indexes in printing order: {2, 0, 1} takes the third row first, then the first
        // and second, which gives 丙, 甲, 乙.
        o.order = {2, 0, 1};
        const Report report = Reports::render(*Reports::layout(u("TForm_storagerep1")), rows, o);
        const QString pdf = m_dir.filePath(QStringLiteral("order.pdf"));
        QVERIFY(writeReportPdf(report, pdf));
        const QString text = squeezed(PdfText::text(pdf));
        const qsizetype c = text.indexOf(u("丙商品")), a = text.indexOf(u("甲商品")), b = text.indexOf(u("乙商品"));
        // Only c needs the test against -1, since the chain of comparisons then forces a and b to
        // be found too.
        QVERIFY(c >= 0 && c < a && a < b);
    }

    // A title click sorts the dataset: a print that names no order of its own
    // follows the grid.
    void printsFollowTheDatasetSort()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        Db& db = dm.db();
        // Names and ids are crossed so that each order looks different: by id the rows read B, A,
        // C, by rising name A, B, C and by falling name C, B, A. Only the last can come from the
        // sort.
        db.exec(u("INSERT INTO client (id, \"name\") VALUES (1, ?), (2, ?), (3, ?)"), {u("B商家"), u("A商家"), u("C商家")});
        Dataset& clients = dm.dataset(QStringLiteral("ADOQuery_client"));
        clients.setSql(u("SELECT * FROM client ORDER BY id"));
        // The dataset must be open before sorting, because the column index is looked up in its
        // rows.
        clients.open(db);
        clients.sort(clients.rows().columnIndex(u("name")), Qt::DescendingOrder);
        PdfFolderOutput out(m_dir.filePath(QStringLiteral("sorted")));
        const QString text = squeezed(PdfText::text(print(dm, u("TForm_clientupdaterep"), options(), out)));
        const qsizetype a = text.indexOf(u("A商家")), b = text.indexOf(u("B商家")), c = text.indexOf(u("C商家"));
        QVERIFY2(a >= 0 && b >= 0 && c >= 0, qPrintable(text));
        QVERIFY(c < b && b < a);
    }

    // The longest values the schema holds wrap inside their cells: nothing
    // leaves the margins and no two words overlap, on A4 and on the roll.
    void longestValuesStayInTheirCells()
    {
        // Two kinds of 30-character names: Chinese text, which can break between characters, and
        // one unbroken run of the wide letter W, which offers no blank to wrap at.
        const QString name30 = u("超长商品名称").repeated(5);
        const QString latin30 = QStringLiteral("W").repeated(30);
        ResultSet goods(QStringList{u("id"), u("name"), u("type"), u("unit"), u("price"), u("discount"),
                                    u("storage"), u("sale"), u("sum"), u("allsale"), u("allsum"), u("alarm")});
        // Close to 10^15, so the money columns get about as many digits as a double can still hold
        // with a decimal place. The negative values add a minus sign on top.
        const double big = 999999999999999.9;
        for (const QString& n : {name30, latin30})
            goods.appendRow({qint64(2147483647), n, u("类").repeated(20), QStringLiteral("W").repeated(10), big,
                             -0.123456789012345, -1.2345678901234567e15, big, big, big, big, -big});
        const Report a4 = Reports::render(*Reports::layout(u("TForm_updategoodsrep2")), goods,
                                          options({{ReportSlot::Subject, u("铺").repeated(30)}}));
        const QString pdf = m_dir.filePath(QStringLiteral("longest-a4.pdf"));
        QVERIFY(writeReportPdf(a4, pdf));
        // The options set no margins, so this also expects the A4 layout to keep 10 mm on each
        // side by itself.
        checkWordsInside(pdf, QMarginsF(10, 10, 10, 10));
        QVERIFY(has(squeezed(PdfText::text(pdf)), u("共有 2 条记录")));

        ResultSet lines(QStringList{u("id"), u("name"), u("price"), u("amount"), u("discount"), u("xj")});
        for (const QString& n : {name30, latin30})
            lines.appendRow({qint64(2147483647), n, big, -1.2345678901234567e15, -0.123456789012345, big});
        ReportOptions o = options({{ReportSlot::Title, u("店").repeated(30) + u("购物小票")},
                                   {ReportSlot::Ticket, u("单号:2605049999")},
                                   {ReportSlot::Total, u("99999999999999.99元")},
                                   {ReportSlot::Paid, u("99999999999999.99元")},
                                   {ReportSlot::Change, u("99999999999999.99元")},
                                   {ReportSlot::Operator, u("收").repeated(20)},
                                   {ReportSlot::Tel, u("0").repeated(40)}});
        // The height asked for is far too small on purpose. The roll must grow beyond 40 mm and
        // stay a single page, where an A4 report would start a new one.
        o.pageMm = QSizeF(58, 28);
        const Report receipt = Reports::render(*Reports::layout(u("TForm_tempsale")), lines, o);
        const QString roll = m_dir.filePath(QStringLiteral("longest-roll.pdf"));
        QVERIFY(writeReportPdf(receipt, roll));
        QCOMPARE(PdfText::pages(roll), 1);
        QVERIFY2(PdfText::pageSizeMm(roll).height() > 40, "the roll page grows to its content");
        checkWordsInside(roll, QMarginsF());
    }

    // A number is never cut across two lines: the sales list keeps 8-digit
    // goods numbers, ticket numbers and merchant numbers whole.
    void numbersStayOnOneLine()
    {
        ResultSet lines(QStringList{u("销售单编号"), u("商品编号"), u("商品名称"), u("单价"), u("数量"), u("折扣"),
                                    u("商家编号"), u("商家姓名"), u("铺位编号"), u("销售日期"), u("操作员")});
        // The merchant number 1 is expected as 00001, filled up to five digits, while the
        // five-digit grid number 10001 prints unchanged.
        lines.appendRow({qint64(2612150001), qint64(10001001), u("超长商品名称").repeated(3), 12.5, 1.0, 1.0,
                         qint64(1), u("张三"), qint64(10001), QDateTime(QDate(2026, 12, 15), QTime(9, 30)), u("收银甲")});
        const Report r = Reports::render(*Reports::layout(u("TForm_saleinforep")), lines, options());
        const QString pdf = m_dir.filePath(QStringLiteral("sale-numbers.pdf"));
        QVERIFY(writeReportPdf(r, pdf));
        QStringList words;
        for (const PdfText::Word& w : PdfText::words(pdf))
            words << w.text;
        // The list is searched for whole words, not parts of them: a number cut by a line break
        // would come back as two words and fail, and 10001001 cannot stand in for a missing 10001.
        for (const char* whole : {"2612150001", "10001001", "00001", "10001", "12.50"})
            QVERIFY2(words.contains(u(whole)), qPrintable(u(whole) + u(" cut: ") + words.join(u(" "))));
        checkWordsInside(pdf, QMarginsF(10, 10, 10, 10));
    }

    // The roll page keeps the size the window asks for when its content fits,
    // and its margins.
    void rollPagesTakeTheGivenSize_data()
    {
        QTest::addColumn<QSizeF>("pageMm");
        QTest::addColumn<QMarginsF>("marginsMm");
        QTest::newRow("58 mm, no margins") << QSizeF(58, 36) << QMarginsF();
        QTest::newRow("80 mm with margins") << QSizeF(80, 51) << QMarginsF(2, 5, 2, 10);
    }

    // The counterpart to the growing roll page: three short lines fit, so the page must come out
    // at the requested size within half a millimetre.
    void rollPagesTakeTheGivenSize()
    {
        QFETCH(QSizeF, pageMm);
        QFETCH(QMarginsF, marginsMm);
        ResultSet lines(QStringList{u("id"), u("name"), u("price"), u("amount"), u("discount"), u("xj")});
        lines.appendRow({1001001, u("羊毛围巾"), 20, 2, 1, 40});
        lines.appendRow({1001002, u("陶瓷杯"), 12.5, 1, 0.8, 10});
        // The line amounts 40 + 10 + 8 make the 58.00元 passed as total, and 100 paid leaves 42.00元
        // change.
        lines.appendRow({1002001, u("手工皂"), 8, 1, 1, 8});
        ReportOptions o = options({{ReportSlot::Title, u("小店购物小票")}, {ReportSlot::Ticket, u("单号:2605040001")},
                                   {ReportSlot::Total, u("58.00元")}, {ReportSlot::Paid, u("100.00元")},
                                   {ReportSlot::Change, u("42.00元")}, {ReportSlot::Operator, u("admin")}});
        o.pageMm = pageMm;
        o.marginsMm = marginsMm;
        const Report receipt = Reports::render(*Reports::layout(u("TForm_tempsale")), lines, o);
        // The width in the name keeps the two data rows from overwriting each other's file:
        // roll-58.pdf and roll-80.pdf.
        const QString pdf = m_dir.filePath(QStringLiteral("roll-%1.pdf").arg(pageMm.width()));
        QVERIFY(writeReportPdf(receipt, pdf));
        const QSizeF size = PdfText::pageSizeMm(pdf);
        QVERIFY2(qAbs(size.width() - pageMm.width()) < 0.5 && qAbs(size.height() - pageMm.height()) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(size.width()).arg(size.height())));
        checkWordsInside(pdf, marginsMm);
        QVERIFY(has(squeezed(PdfText::text(pdf)), u("合计:58.00元")));
    }

    // The preview opens at once on a long report, draws only what is in
    // view, prints nothing when closed and saves the PDF on request.
    void previewDrawsOnlyThePagesInView()
    {
        ResultSet rows(QStringList{QStringLiteral("id"), QStringLiteral("name")});
        for (int i = 0; i < 3000; ++i)
            rows.appendRow({i, u("商品%1").arg(i)});
        const Report report = Reports::render(*Reports::layout(u("TForm_storagerep1")), rows, options());
        // Makes sure the report is long enough for the limit of ten painted pages below to mean
        // something.
        QVERIFY(report.pageCount() > 100);

        ReportPreview preview(report);
        preview.show();
        // Painting happens only once the window is exposed, and the events handled after it let
        // outstanding paints run before the pages are counted.
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCoreApplication::processEvents();
        QCOMPARE(preview.pageCount(), report.pageCount());
        if (!m_dir.autoRemove())
            preview.grab().save(m_dir.filePath(QStringLiteral("preview.png")));
        // The lower bound matters as much as the upper one: a view that had painted nothing would
        // also stay below ten.
        QVERIFY(preview.view()->paintedPages() > 0);
        QVERIFY(preview.view()->paintedPages() < 10);

        FakeDialogs dialogs;
        const QString file = m_dir.filePath(QStringLiteral("saved.pdf"));
        // The answer must be queued before the action is triggered, because the save dialog is
        // asked for while trigger() is still running.
        dialogs.expectFile(file);
        preview.findChild<QAction*>(QStringLiteral("savePdf"))->trigger();
        VERIFY_DIALOGS(dialogs);
        // The saved file must hold the complete report, including the pages the view never
        // painted.
        QCOMPARE(PdfText::pages(file), report.pageCount());
        preview.close();

        // The real service's modal preview, closed at once: no job anywhere.
        PdfFolderOutput out(m_dir.filePath(QStringLiteral("closed")));
        // Queued beforehand because the modal preview below does not return until it is closed.
        // The zero timer fires inside the preview's own event loop and closes whatever modal
        // window is then active.
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        QtReportOutput().preview(report);
        // Closing the preview must not count as printing, so no job may have been recorded.
        QVERIFY(out.jobs().isEmpty());
    }

    // Both ways out must report failure by returning false and filling the error text: an unknown
    // printer, whose name has to appear in the message, and a PDF path in a folder that does not
    // exist.
    void printingOnAMissingPrinterFails()
    {
        ResultSet rows(QStringList{QStringLiteral("id")});
        const Report report = Reports::render(*Reports::layout(u("TForm_tempsale")), rows, options());
        QString error;
        QVERIFY(!QtReportOutput().print(report, u("没有这台打印机"), &error));
        QVERIFY(error.contains(u("没有这台打印机")));
        QVERIFY(!writeReportPdf(report, QStringLiteral("/nonexistent/dir/x.pdf"), &error));
        QVERIFY(!error.isEmpty());
    }
};

// The class carries Q_OBJECT inside a .cpp file, so the generated moc code has to be included
// after it, where the class is fully defined.
TESSELLA_TEST_MAIN(TestReports)
#include "tst_reports.moc"
