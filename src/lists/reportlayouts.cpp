// The shop's printed lists, as data: nineteen on the A4 frame and three on roll
// paper. Reports::layout() finds them by name.
#include "lists/report.h"
#include <map>

namespace {

using Style = ReportText::Style;
using Format = ReportColumn::Format;
// Horizontal flags are enough: paintText tests for right, then centre, and otherwise starts at the
// left edge. The vertical position comes from the height of the line or row.
const Qt::Alignment Left = Qt::AlignLeft;
const Qt::Alignment Centre = Qt::AlignHCenter;
const Qt::Alignment Right = Qt::AlignRight;

// Picks the page header a4() builds, two lines or one, and with it the least heights of the header
// and title bands.
enum class Header { Operator, PrintTime };

// A column: caption → field, with its share of the width. Names, addresses
// and moments get more room than numbers.
ReportColumn col(const char* caption, const char* field, double weight = 1, Format format = Format::Text)
{
    ReportColumn c;
    c.caption = QString::fromUtf8(caption);
    // The field must match a column name in the result set. When columnIndex finds none, the
    // caption still prints but cellText leaves the cells of that column blank.
    c.field = QString::fromUtf8(field);
    // Weights count only against the other columns of the same layout. Weights 1, 2, 1, 1, 1 on
    // the 190 mm between the A4 margins give the second column 2/6, about 63 mm, unless a column
    // of numbers needs more than its share.
    c.weight = weight;
    c.format = format;
    return c;
}

// Integer and real cells print as Money text and a null prints as 0.00, so use col() where an
// empty amount must not become a zero. Cells of other kinds print as the result set displays them.
ReportColumn money(const char* caption, const char* field, double weight = 1)
{
    return col(caption, field, weight, Format::Money);
}

// Only integer cells go through Ids::merchantText. A number that arrives as text prints as the
// result set displays it.
ReportColumn merchant(const char* caption, const char* field, double weight = 1)
{
    return col(caption, field, weight, Format::Merchant);
}

// Describes one piece of a line, printed as fixed + slot value + after. An empty slot leaves just
// the fixed words, as for a place to sign. The slot is either a ReportField the engine fills in or
// a key into the values passed with the print.
ReportText text(const QString& fixed, const QString& slot, const QString& after, double from, double to,
                Qt::Alignment align, Style style = Style::Body)
{
    ReportText t;
    t.text = fixed;
    t.slot = slot;
    t.after = after;
    // Both edges are fractions of the printable width, not millimetres: 0.5 to 1 on 190 mm is the
    // right-hand 95 mm. Texts on one line are placed independently, so their ranges must not
    // overlap, and a long one wraps inside its own range.
    t.from = from;
    t.to = to;
    t.align = align;
    t.style = style;
    return t;
}

// The literals hold Chinese text, so they are decoded explicitly as UTF-8.
QString u(const char* s) { return QString::fromUtf8(s); }

// The A4 frame: page header in the operator or print-time form, the title
// in the middle of the title band, the row count in the summary and the
// page number in the footer.
ReportLayout a4(const char* name, const char* dataset, const char* title, Header header,
                std::vector<ReportColumn> columns, Qt::Alignment align = Centre,
                const char* printTimeLabel = "打印时间:")
{
    ReportLayout l;
    l.name = u(name);
    l.dataset = u(dataset);
    l.title = u(title);
    if (header == Header::Operator) {
        l.pageHeader = {{text(u("操作员  "), ReportSlot::Operator, {}, 0.5, 1, Right)},
                        {text(u("打印时间  "), ReportField::DateTime, {}, 0.5, 1, Right)}};
        // The Mm values are least heights: bandHeight takes the larger of this and what the lines
        // need. A band that gets more lines later therefore grows by itself, and a larger value
        // only adds space.
        l.pageHeaderMm = 15.6;
        l.titleMm = 10.6;
    } else {
        l.pageHeader = {{text(u(printTimeLabel), ReportField::DateTime, {}, 0.5, 1, Right)}};
        l.pageHeaderMm = 9.3;
        l.titleMm = 8.5;
    }
    // The title keeps the middle of the band, so a text at its right never
    // runs into it.
    l.titleBand = {{text({}, ReportField::Title, {}, 0.25, 0.75, Centre, Style::Title)}};
    // Overwrites the alignment of each column, so a column that should differ must be changed
    // after a4() returns. Captions use the same value and stay in line with their cells.
    for (ReportColumn& c : columns)
        c.align = align;
    // Has to come after the loop, since the move empties the parameter.
    l.columns = std::move(columns);
    l.columnHeaderMm = 10.6;
    l.detailMm = 8.5;
    // The count is the number of rows printed, so subtotal rows in the result set would be counted
    // too. Layouts that need other closing lines add to this list or replace it.
    l.summary = {{text(u("共有 "), ReportField::Count, u(" 条记录"), 0.5, 1, Right)}};
    l.summaryMm = 10.6;
    l.pageFooter = {{text(u("第 "), ReportField::Page, u(" 页"), 0, 1, Centre)}};
    l.footerMm = 10.6;
    return l;
}

// A run-time text at the right of the title band.
void addSubtitle(ReportLayout& l, const QString& before, const QString& slot, const QString& after)
{
    // Starts at 0.75, where the title's range from a4() ends. The title of narrow() spans the full
    // width, so this helper suits A4 layouts only.
    ReportText t = text(before, slot, after, 0.75, 1, Right);
    // When the slot has no entry in the values, the words around it go too. With Days set to 30
    // the band reads 到期天数为：30 天; without Days nothing prints there, rather than a sentence with a
    // gap.
    t.onlyWithValue = true;
    l.titleBand[0].push_back(t);
}

// The roll-paper frame: title, a line with the date, captions, rows, summary.
ReportLayout narrow(const char* name, const char* dataset, const char* title, std::vector<ReportColumn> columns)
{
    ReportLayout l;
    l.name = u(name);
    l.dataset = u(dataset);
    l.title = u(title);
    // This flag makes the engine take paper size, margins and font scale from the print options,
    // and lay out a single page that lengthens with its rows. No page header or footer is set
    // here, and an empty band has no height.
    l.frame = ReportLayout::Frame::Narrow;
    // The date fills only the right half of the second line, which leaves the left half free for a
    // layout to add its own text, as the shopping ticket does.
    l.titleBand = {{text({}, ReportField::Title, {}, 0, 1, Centre, Style::Title)},
                   {text(u("日期:"), ReportField::Date, {}, 0.5, 1, Right, Style::Italic)}};
    for (ReportColumn& c : columns)
        c.align = Left;
    l.columns = std::move(columns);
    return l;
}

std::vector<ReportLayout> makeLayouts()
{
    // The order here has no effect on lookups, because layouts() sorts by name. Names must be
    // unique: of two equal ones the first is kept and the second is dropped.
    std::vector<ReportLayout> all;

    all.push_back(a4("TForm_alarmrep", "ADOQuery_alarm", "商家补货通知", Header::Operator,
                     {merchant("商家编号", "client_id"), col("姓名", "client.name", 1.3), col("电话", "tel", 1.3),
                      col("手机", "mobile", 1.3), col("铺位编号", "grid_id"), col("商品编号", "merchandise_id"),
                      col("商品名称", "merchandise.name", 1.6), col("警告值 ", "alarm", 0.8),
                      col("库存量", "storage", 0.8)}));

    // The label differs from the default in its full-width colon. It is the last parameter, so the
    // alignment has to be given as well.
    all.push_back(a4("Tform_balancerep1", "ADOQuery_balance", "销售总表(按铺位)", Header::PrintTime,
                     {col("铺位编号", "铺位编号"), col("销售量", "销售量"), money("销售额", "销售额"),
                      col("库存量", "库存量"), money("已结帐款", "已结帐款")},
                     Left, "打印时间："));

    all.push_back(a4("Tform_balancerep2", "ADOQuery_merchandise", "铺位商品销售信息", Header::PrintTime,
                     {col("商品编号", "id"), col("商品名称", "name", 2), col("本期销售量", "sale"),
                      money("本期销售金额", "sum"), col("库存量", "storage")},
                     Left));

    {
        ReportLayout l = a4("TForm_buhuorep", "ADOQuery_buhuo", "补货信息", Header::PrintTime,
                            {merchant("商家编号", "client_id"), col("商家姓名", "client_name", 1.3),
                             col("格子编号", "grid_id"), col("商品编号", "merchandise_id"),
                             col("商品名称", "merchandise_name", 1.6), col("补货数量", "amount"),
                             col("补货日期", "do_date", 1.5)},
                            Left);
        l.titleBand[0].push_back(text(u(" 操作员：  "), ReportSlot::Operator, {}, 0.75, 1, Right));
        // A second summary line under the row count, with no slot, for a signature by hand.
        l.summary.push_back({text(u("商家签字："), {}, {}, 0.5, 1, Left)});
        // More than two lines of text need. paintBand centres the lines in the band, so the extra
        // height falls equally above and below them.
        l.summaryMm = 23.3;
        all.push_back(l);
    }

    {
        ReportLayout l = a4("TForm_clientupdaterep", "ADOQuery_client", "商家列表信息", Header::Operator,
                            {merchant("编号", "id", 0.7), col("姓名", "name", 1.2), col("身份证号", "IDcard", 1.9),
                             col("电话", "tel", 1.2), col("手机", "mobile", 1.2), col("地址", "address", 1.8),
                             col("邮政编码", "postalcode", 0.9)});
        addSubtitle(l, {}, ReportSlot::Subtitle, {});
        all.push_back(l);
    }

    {
        ReportLayout l = a4("TForm_deaddaterep", "ADOQuery_deaddate", "铺位到期信息", Header::Operator,
                            {merchant("商家编号", "id"), col("姓名", "name", 1.3), col("电话号码", "tel", 1.3),
                             col("手机", "mobile", 1.3), col("铺位编号", "grid_id"), col("到期日期", "out_date", 1.2),
                             col("剩余天数", "days")});
        addSubtitle(l, u("到期天数为："), ReportSlot::Days, u(" 天  "));
        all.push_back(l);
    }

    {
        ReportLayout l = a4("TForm_gridupdaterep", "ADOQuery_grid", "铺位列表信息", Header::Operator,
                            {col("铺位编号", "id"), col("所在区域", "where"), money("铺位价格", "price"),
                             col("铺位状态", "state"), col("铺位规格", "standard", 1.5)});
        addSubtitle(l, {}, ReportSlot::Subtitle, {});
        all.push_back(l);
    }

    all.push_back(a4("TForm_guidermarkrep", "ADOQuery_guider", "导购员业绩统计", Header::PrintTime,
                     {col("编号", "编号", 0.7), col("姓名", "姓名", 1.2), col("电话", "电话", 1.2),
                      col("手机", "手机", 1.2), col("email", "email", 1.8), money("业绩（元）", "总业绩")}));

    all.push_back(a4("TForm_logrep", "ADOQuery_log", "系统日志信息", Header::Operator,
                     {col("用户名", "用户名"), col("登录时间", "登录时间"), col("退出时间", "退出时间")}));

    {
        // Eleven columns share the width with weights that add up to 12.05, so 0.7 is about 11 mm
        // and 1.45 about 23 mm. Adding a column or raising a weight narrows the others.
        ReportLayout l = a4("TForm_saleinforep", "ADOQuery_saleinfo", "销售信息明细表", Header::Operator,
                            {col("销售单编号", "销售单编号", 1.45), col("商品编号", "商品编号"),
                             col("商品名称", "商品名称", 1.6), money("单价", "单价", 0.9), col("数量", "数量", 0.7),
                             col("折扣", "折扣", 0.7), merchant("商家编号", "商家编号", 1),
                             col("商家姓名", "商家姓名", 1.2), col("铺位编号", "铺位编号", 1),
                             col("销售日期", "销售日期", 1.5), col("操作员", "操作员")});
        addSubtitle(l, {}, ReportSlot::Subtitle, {});
        // Inserted at the front so that the totals print above the row count. The three ranges
        // meet at 0.45 and 0.7 without overlapping.
        l.summary.insert(l.summary.begin(),
                         {text(u("总   计："), {}, {}, 0.25, 0.45, Right),
                          text(u("销售总量 "), ReportSlot::TotalAmount, {}, 0.45, 0.7, Right),
                          text(u("销售总额 "), ReportSlot::TotalMoney, {}, 0.7, 1, Right)});
        l.summaryMm = 23.3;
        all.push_back(l);
    }

    all.push_back(a4("TForm_storagerep1", "ADOQuery_merchandise", "商品库存信息", Header::PrintTime,
                     {col("编号", "id"), col("名称", "name", 2), money("单价", "price"), col("库存量", "storage"),
                      col("本期量", "sale"), col("总销量", "allsale")}));

    {
        std::vector<ReportColumn> columns = {col("商品编号", "id", 1.3), col("名称", "name", 1.8),
                                             money("单价", "price", 1.1), col("库存", "storage", 0.9)};
        // Refers to 库存 by position, so it must follow if the columns are reordered. Bold also
        // counts when the engine measures the numbers to find the column's least width.
        columns[3].bold = true;
        ReportLayout l = narrow("TForm_storagerep2", "ADOQuery_merchandise", "商品库存信息", columns);
        // narrow() sets no summary, so each roll layout supplies its own.
        l.summary = {{text(u("共 "), ReportField::Count, u("条记录"), 0, 1, Right, Style::Bold)}};
        all.push_back(l);
    }

    {
        ReportLayout l = narrow("TForm_tempsale", "ADOTable_tempsale", "购物清单",
                                {col("商品编号", "id", 1.3), col("名称", "name", 1.6), money("单价", "price", 1.1),
                                 col("数量", "amount", 0.8), col("折扣", "discount", 0.8), money("小计", "xj", 1.1)});
        // Index 1 is the date line made by narrow(). The ticket text takes its free left half, so
        // it costs no extra line unless it wraps.
        l.titleBand[1].insert(l.titleBand[1].begin(), text({}, ReportSlot::Ticket, {}, 0, 0.5, Left));
        // Three amounts on one line and the cashier with the telephone on the
        // next keep the ticket within the length the printer settings give.
        const double third = 1.0 / 3;
        ReportText methods = text(u("支付方式:"), ReportSlot::Methods, {}, 0, 1, Left);
        // Without payment methods this line has no height, and the cashier line moves up under the
        // amounts.
        methods.onlyWithValue = true;
        l.summary = {{text(u("合计:"), ReportSlot::Total, {}, 0, third, Left),
                      text(u("收款:"), ReportSlot::Paid, {}, third, 2 * third, Left),
                      text(u("找零:"), ReportSlot::Change, {}, 2 * third, 1, Left)},
                     {methods},
                     {text(u("收款员:"), ReportSlot::Operator, {}, 0, 0.5, Left),
                      text(u("电话:"), ReportSlot::Tel, {}, 0.5, 1, Left)}};
        all.push_back(l);
    }

    all.push_back(a4("TForm_updategoodsrep1", "ADOQuery_hire", "铺位信息", Header::PrintTime,
                     {col("铺位编号", "grid_id"), merchant("商家编号", "client_id"), money("租金", "rent"),
                      col("租金已付", "payed"), col("开始日期", "in_date"), col("到期日期", "out_date")},
                     Left));

    all.push_back(a4("TForm_updategoodsrep2", "ADOQuery_merchandise", "商品信息", Header::PrintTime,
                     {col("编号", "id", 1.1), col("名称", "name", 1.8), col("类型", "type"), col("单位", "unit", 0.7),
                      money("单价", "price"), col("折扣", "discount", 0.7), col("库存量", "storage"),
                      col("本期量", "sale"), money("本期额", "sum"), col("总销量", "allsale"),
                      money("总售额", "allsum", 1.1), col("警告值", "alarm")}));

    // Shares its title with TForm_guidermarkrep but reads other field names. That is harmless,
    // since layouts are found by name and not by title.
    all.push_back(a4("TForm_updateguiderrep", "ADOQuery_guider", "导购员业绩统计", Header::PrintTime,
                     {col("编号", "id", 0.7), col("姓名", "name", 1.2), col("电话", "tel", 1.2),
                      col("手机", "mobile", 1.2), col("email", "email", 2)}));

    {
        // The dataset and columns match TForm_gridupdaterep. A layout selects no rows, so which
        // grids print depends on the result set passed in.
        ReportLayout l = a4("TForm_vacantrep", "ADOQuery_grid", "空铺信息", Header::Operator,
                            {col("铺位编号", "id"), col("所在区域", "where"), money("铺位价格", "price"),
                             col("铺位状态", "state"), col("铺位规格", "standard", 1.5)});
        addSubtitle(l, {}, ReportSlot::Subtitle, {});
        all.push_back(l);
    }

    {
        ReportLayout l = a4("Tnewcomerep", "ADOQuery_newcome", "新到商品信息", Header::Operator,
                            {col("商品编号", "id"), col("商品名称", "name", 2), money("单价", "price"),
                             col("库存", "storage"), col("到货日期", "indate", 1.2)});
        addSubtitle(l, u("设置的新品天数为："), ReportSlot::Days, u(" 天  "));
        all.push_back(l);
    }

    {
        // Rows are the sale lines with a subtotal row after each grid's lines.
        ReportLayout l = a4("TForm_statementrep", "ADOQuery_statement", "商家对账单", Header::PrintTime,
                            {col("铺位编号", "铺位编号", 0.8), col("销售单编号", "销售单编号", 1.4),
                             col("销售日期", "销售日期", 1.6), col("商品编号", "商品编号", 1.1),
                             col("商品名称", "商品名称", 1.5), col("数量", "数量", 0.7), col("单价", "单价", 0.8),
                             col("折扣", "折扣", 0.6), col("小计", "小计", 0.9)});
        // Second line of the title band, which the engine draws on the first page only.
        l.titleBand.push_back({text(u("商家: "), ReportSlot::Merchant, {}, 0, 0.5, Left),
                               text(u("期间: "), ReportSlot::Period, {}, 0.5, 1, Right)});
        // Replaces the row count from a4(), which would have included the subtotal rows. The band
        // is measured with its real texts, so a long list of leases makes it taller, and if it no
        // longer fits below the last row it moves to a new page as a whole.
        l.summary = {{text({}, ReportSlot::Notice, {}, 0, 1, Left, Style::Bold)},
                     {text(u("销售总量 "), ReportSlot::TotalAmount, {}, 0.2, 0.6, Right),
                      text(u("销售总额 "), ReportSlot::TotalMoney, {}, 0.6, 1, Right, Style::Bold)},
                     {text(u("已结帐款 "), ReportSlot::Settled, {}, 0.2, 0.6, Right),
                      text(u("未结帐款 "), ReportSlot::Unsettled, {}, 0.6, 1, Right)},
                     {text(u("租约:\n"), ReportSlot::Leases, {}, 0, 1, Left)}};
        // Set by position once the list is built: the notice must stay the first text of the first
        // line. Without a notice the line takes no room.
        l.summary[0][0].onlyWithValue = true;
        all.push_back(l);
    }
    // The closing of a shift (交班单): the figures as item and amount, on the
    // receipt printer or on A4. The window names it 交班单 once confirmed.
    {
        // Takes the layout by value and returns the changed copy, so the roll and A4 slips get the
        // same extra title lines and closing. Assigning the summary also drops the row count that
        // a4() put there.
        const auto slip = [](ReportLayout l) {
            l.titleBand.push_back({text({}, ReportSlot::Terminal, {}, 0, 1, Left)});
            l.titleBand.push_back({text({}, ReportSlot::Hours, {}, 0, 1, Left)});
            ReportText counted = text(u("实点现金:"), ReportSlot::Counted, {}, 0, 0.5, Left);
            ReportText difference = text(u("差额:"), ReportSlot::Difference, {}, 0.5, 1, Left);
            // Each text is left out on its own. The line disappears only when both values are
            // missing; with just one, the other half stays blank.
            counted.onlyWithValue = difference.onlyWithValue = true;
            l.summary = {{counted, difference}, {text(u("收款员签字:"), {}, {}, 0, 1, Left)}};
            return l;
        };
        all.push_back(slip(narrow("TForm_shiftrep", "ADOQuery_shiftslip", "交班单",
                                  {col("项目", "item", 1.4), money("金额", "amount", 1)})));
        // Same dataset and columns as the roll slip above, so a change to one list of columns has
        // to be made in the other too.
        ReportLayout a4slip = a4("TForm_shiftrepA4", "ADOQuery_shiftslip", "交班单", Header::PrintTime,
                                 {col("项目", "item", 1.4), money("金额", "amount", 1)}, Left);
        a4slip = slip(a4slip);
        all.push_back(a4slip);
    }

    {
        ReportLayout l = a4("TForm_shiftlistrep", "ADOQuery_shift", "交班记录", Header::Operator,
                            {col("收银台", "terminal", 1.1), col("收银员", "operator"), col("开班时间", "opened", 1.5),
                             col("交班时间", "closed", 1.5), col("单数", "tickets", 0.6), money("净额", "net"),
                             money("备用金", "float_money"), money("应有现金", "expected"), money("实点现金", "counted"), money("差额", "difference")});
        addSubtitle(l, {}, ReportSlot::Subtitle, {});
        all.push_back(l);
    }
    return all;
}

const std::map<QString, ReportLayout>& layouts()
{
    // Built on the first call and kept until the program ends, so later calls cost nothing more
    // and pointers into the map stay valid meanwhile.
    static const std::map<QString, ReportLayout> byName = [] {
        std::map<QString, ReportLayout> m;
        // The pair copies its key before it takes over the layout, so the name is still there to
        // be copied although the same layout is being moved.
        for (ReportLayout& l : makeLayouts())
            m.emplace(l.name, std::move(l));
        return m;
    }();
    return byName;
}

} // namespace

// Gives null for an unknown name, so callers must check. The match is exact, including case: both
// TForm_ and Tform_ occur among the names. The map keeps ownership, and a Report holds a reference
// to the layout, not a copy.
const ReportLayout* Reports::layout(const QString& name)
{
    const auto it = layouts().find(name);
    return it == layouts().end() ? nullptr : &it->second;
}

// The names come in the map's sorted order, not the order of makeLayouts(). Capitals sort before
// small letters, so TForm_vacantrep comes before Tform_balancerep1, and Tnewcomerep after both.
QStringList Reports::names()
{
    QStringList names;
    for (const auto& [name, l] : layouts())
        names << name;
    return names;
}
