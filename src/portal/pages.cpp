/*
 * Turns results already worked out into HTML pages. Each page function builds its body as one
 * string and passes it to Html::page() with the path of its own navigation link. Tables are put
 * together from head(), rows of cell() and nameCell(), and kTableEnd, and the sales tables of the
 * day and of a period share appendLines(). Text is escaped where it enters the markup, while grid
 * numbers, counts and formatted amounts go in directly. No state is kept between calls.
 */
#include "portal/pages.h"
#include "mail/message.h"

namespace Pages {

using Html::escape;

QString money(Money m) { return m.text(); }
QString quantity(double q) { return quantityText(q); }

// Formats with four decimals, then cuts zeros from the end while more than two decimals remain. So
// 3.335 becomes 3.3350 and then 3.335, and 3 becomes 3.0000 and stops at 3.00. Digits beyond the
// fourth decimal are rounded away.
QString price(double p)
{
    QString text = QString::number(p, 'f', 4);
    while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 3)
        text.chop(1);
    return text;
}

namespace {

QString cell(const QString& text, bool number = false)
{
    // The text is escaped here, so callers pass it raw; markup or text escaped beforehand would
    // show its entities on the page. `number` only chooses the class of the cell.
    return (number ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) + escape(text) + QStringLiteral("</td>");
}

// A goods name, which may wrap anywhere on a narrow screen.
QString nameCell(const QString& text, const QString& extra = {})
{
    // `extra` goes in unescaped behind the name, so it must be finished markup whose values cannot
    // contain HTML, as the goods page does with an id.
    return QStringLiteral("<td class=\"name\">") + escape(text) + extra + QStringLiteral("</td>");
}

// Opens a div, a table and its body, which the caller must close with kTableEnd after the last
// row. The bool of each column gives its caption the same class as number cells, so it should
// agree with the cells below. Captions are written unescaped and are meant for fixed text.
QString head(std::initializer_list<std::pair<const char*, bool>> columns)
{
    QString out = QStringLiteral("<div class=\"wrap\"><table><thead><tr>");
    for (const auto& [caption, number] : columns)
        out += (number ? QStringLiteral("<th class=\"n\">") : QStringLiteral("<th>")) + QString::fromUtf8(caption)
            + QStringLiteral("</th>");
    return out + QStringLiteral("</tr></thead><tbody>");
}

const QString kTableEnd = QStringLiteral("</tbody></table></div>");

// One sale line: when, goods, quantity, price, discount, subtotal.
void appendLine(QString& out, const Statement::Line& l, const QString& timeFormat)
{
    out += QStringLiteral("<tr>");
    out += cell(l.moment.toString(timeFormat));
    // A line without a goods name shows the goods number instead, so the cell is not left blank.
    out += nameCell(l.goodsName.isEmpty() ? QString::number(l.goods) : l.goodsName);
    out += cell(quantity(l.quantity), true);
    out += cell(price(l.price), true);
    out += cell(quantity(l.discount), true);
    out += cell(money(l.subtotal), true);
    out += QStringLiteral("</tr>");
}

// Writes one grid's complete table, from its head to kTableEnd. `timeFormat` lets the page of one
// day show seconds and the page of a period show the date.
void appendLines(QString& out, const Statement::GridPart& g, const QString& timeFormat)
{
    out += head({{"时间", false}, {"商品", false}, {"数量", true}, {"单价", true}, {"折扣", true}, {"小计", true}});
    for (const Statement::Line& l : g.lines)
        appendLine(out, l, timeFormat);
    // The totals come from the grid part and are not added up again from the lines. The cells must
    // fill the six columns of the head: two spanned, quantity, two empty, amount. arg() applies to
    // the first literal only.
    out += QStringLiteral("<tr class=\"sum\"><td colspan=\"2\">铺位 %1 小计</td>").arg(g.grid) + cell(quantity(g.quantity), true)
        + QStringLiteral("<td></td><td></td>") + cell(money(g.amount), true) + QStringLiteral("</tr>") + kTableEnd;
}

QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QString gridChoice(const std::vector<qint64>& grids, std::optional<qint64> chosen)
{
    // The choice for all grids has an empty value, which the server reads as no grid asked for.
    QString out = QStringLiteral("<div><label for=\"grid\">铺位</label><select id=\"grid\" name=\"grid\"><option value=\"\">全部</option>");
    // %1 stands twice and both places take the grid number, as value and as caption. %2 becomes
    // the selected attribute for the chosen grid and nothing for the others.
    for (const qint64 g : grids)
        out += QStringLiteral("<option value=\"%1\"%2>%1</option>").arg(g).arg(chosen && *chosen == g ? QStringLiteral(" selected") : QString());
    return out + QStringLiteral("</select></div>");
}

} // namespace

QByteArray login(const QString& csrf, const QString& number, const QString& error)
{
    // The number typed before is put back into the form after a failed try, but the password is
    // not. The hidden csrf field must hold the same token as the login cookie set with this page,
    // because the server compares the two.
    QString body;
    if (!error.isEmpty())
        body += QStringLiteral("<p class=\"error\">") + escape(error) + QStringLiteral("</p>");
    body += QStringLiteral("<form class=\"box\" method=\"post\" action=\"/login\">"
                           "<input type=\"hidden\" name=\"csrf\" value=\"")
        + escape(csrf)
        + QStringLiteral("\"><label for=\"number\">商家编号</label>"
                         "<input id=\"number\" name=\"number\" inputmode=\"numeric\" autocomplete=\"username\" maxlength=\"9\" required value=\"")
        + escape(number)
        + QStringLiteral("\"><label for=\"password\">密码</label>"
                         "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\" maxlength=\"64\" required>"
                         "<button class=\"go\" type=\"submit\">登录</button></form>"
                         "<p class=\"note\">密码由商场设置, 如忘记请与前台联系。</p>");
    // A null viewer leaves out the navigation, as nobody is logged in yet.
    return Html::page(QStringLiteral("登录"), nullptr, QString(), body);
}

QByteArray today(const Html::Viewer& v, const Statement::Sheet& s)
{
    // Only the first day of the sheet is printed, so the sheet must cover a single day. The total
    // is the sheet's own amount over all grids.
    QString body = QStringLiteral("<p>%1</p><p class=\"total\">今日合计 <span id=\"total\">%2</span> 元</p>")
                       .arg(escape(dateText(s.from)), money(s.amount));
    if (!s.hasSales())
        body += QStringLiteral("<p>今天还没有销售。</p>");
    for (const Statement::GridPart& g : s.grids) {
        // Grids that sold nothing today are left out altogether; the period page keeps their
        // heading and total.
        if (g.lines.empty())
            continue;
        body += QStringLiteral("<h3>铺位 %1</h3>").arg(g.grid);
        appendLines(body, g, QStringLiteral("HH:mm:ss"));
    }
    return Html::page(QStringLiteral("今日销售"), &v, QStringLiteral("/today"), body);
}

QByteArray sales(const Html::Viewer& v, const Statement::Sheet& s, const SalesAsked& asked)
{
    // The choice is filled from all grids of the sheet, before the filter below, so that the
    // merchant can change from one grid to another.
    std::vector<qint64> grids;
    for (const Statement::GridPart& g : s.grids)
        grids.push_back(g.grid);
    QString body = QStringLiteral("<form class=\"box\" method=\"get\" action=\"/sales\"><div class=\"row\">"
                                  "<div><label for=\"from\">开始日期</label><input id=\"from\" name=\"from\" type=\"date\" value=\"%1\"></div>"
                                  "<div><label for=\"to\">结束日期</label><input id=\"to\" name=\"to\" type=\"date\" value=\"%2\"></div>")
                       .arg(escape(asked.from), escape(asked.to));
    body += gridChoice(grids, asked.grid) + QStringLiteral("</div><button class=\"go\" type=\"submit\">查询</button></form>");
    // Amount and quantity are added up from the grids shown, not taken from the sheet, so they fit
    // the chosen grid. With 100.00 on grid 12 and 50.00 on grid 15, asking for 15 gives 50.00 and
    // asking for none gives 150.00.
    Money amount;
    double count = 0;
    QString parts;
    for (const Statement::GridPart& g : s.grids) {
        if (asked.grid && *asked.grid != g.grid)
            continue;
        amount = amount + g.amount;
        count += g.quantity;
        parts += QStringLiteral("<h3>铺位 %1: <span class=\"grid-total\">%2</span> 元</h3>").arg(g.grid).arg(money(g.amount));
        // A grid without lines gets its heading and total but no empty table.
        if (!g.lines.empty())
            appendLines(parts, g, QStringLiteral("MM-dd HH:mm"));
    }
    body += QStringLiteral("<p>%1</p><p class=\"total\">合计 <span id=\"total\">%2</span> 元, 数量 %3</p>")
                .arg(escape(Statement::periodText(s.from, s.to)), money(amount), quantity(count));
    if (parts.isEmpty())
        body += QStringLiteral("<p>本期没有销售记录</p>");
    body += parts;
    return Html::page(QStringLiteral("销售查询"), &v, QStringLiteral("/sales"), body);
}

QByteArray goods(const Html::Viewer& v, const std::vector<MerchantGoods::Goods>& goods, const std::vector<qint64>& grids,
                 std::optional<qint64> grid)
{
    QString body = QStringLiteral("<form class=\"box\" method=\"get\" action=\"/goods\"><div class=\"row\">") + gridChoice(grids, grid)
        + QStringLiteral("</div><button class=\"go\" type=\"submit\">显示</button></form>");
    // The rows are built before the sentence above the table is written, because that sentence
    // needs the count of low goods gathered on the way.
    int low = 0;
    QString rows;
    for (const MerchantGoods::Goods& g : goods) {
        low += g.low ? 1 : 0;
        rows += g.low ? QStringLiteral("<tr class=\"low\">") : QStringLiteral("<tr>");
        // Number and the low mark under the name: five columns fit a phone.
        rows += nameCell(g.name, QStringLiteral("<span class=\"id\">%1</span>").arg(g.id)
                                     + (g.low ? QStringLiteral("<span class=\"mark\">需补货</span>") : QString()))
            + cell(price(g.price), true) + cell(quantity(g.stock), true) + cell(quantity(g.sold), true)
            + cell(g.hasAlarm ? quantity(g.alarm) : QString(), true) + QStringLiteral("</tr>");
    }
    body += QStringLiteral("<p>共 %1 种商品, 其中 <span id=\"low\">%2</span> 种库存已到警告值。</p>").arg(goods.size()).arg(low);
    if (!goods.empty())
        body += head({{"商品 / 编号", false}, {"单价", true}, {"库存", true}, {"已售", true}, {"警告值", true}})
            + rows + kTableEnd;
    return Html::page(QStringLiteral("我的商品"), &v, QStringLiteral("/goods"), body);
}

QByteArray leases(const Html::Viewer& v, const Statement::Sheet& s, const QDate& today)
{
    QString body;
    if (s.leases.empty()) {
        body += QStringLiteral("<p>您目前没有租用铺位。</p>");
    } else {
        body += head({{"铺位", false}, {"起租日期", true}, {"到期日期", true}, {"剩余天数", true}, {"租金", true}, {"付款", false}});
        for (const Statement::Lease& l : s.leases) {
            // Days are counted from today to the end date: two days before the end gives 2, the
            // end date itself gives 0 and still shows as a number, and from the day after the
            // value is negative and the lease shows as expired. Without a valid end date the cell
            // stays empty, and the 0 set here is not shown.
            const qint64 left = l.end.isValid() ? today.daysTo(l.end) : 0;
            body += QStringLiteral("<tr>") + cell(QString::number(l.grid)) + cell(dateText(l.start), true) + cell(dateText(l.end), true)
                + cell(!l.end.isValid() ? QString() : left < 0 ? QStringLiteral("已到期") : QString::number(left), true)
                + cell(money(Money::fromDouble(l.rent)), true) + cell(l.paid ? QStringLiteral("已付") : QStringLiteral("未付"))
                + QStringLiteral("</tr>");
        }
        body += kTableEnd;
    }
    // The settlement amounts stand outside the branch above, so a merchant without a lease sees
    // them too.
    body += QStringLiteral("<h3>结算</h3><div class=\"wrap\"><table><tbody>"
                           "<tr><td>已结算金额</td><td class=\"n\" id=\"settled\">%1</td></tr>"
                           "<tr><td>未结算金额</td><td class=\"n\" id=\"unsettled\">%2</td></tr></tbody></table></div>"
                           "<p class=\"note\">未结算金额为上次结算以来的销售额。</p>")
                .arg(money(s.settled), money(s.unsettled));
    return Html::page(QStringLiteral("租约与结算"), &v, QStringLiteral("/leases"), body);
}

// The form sends its fields by GET to the address that returns the PDF. The names `from` and `to`
// must stay as they are, because the server reads the period from them.
QByteArray statementForm(const Html::Viewer& v, const QString& from, const QString& to)
{
    const QString body =
        QStringLiteral("<form class=\"box\" method=\"get\" action=\"/statement.pdf\"><div class=\"row\">"
                       "<div><label for=\"from\">开始日期</label><input id=\"from\" name=\"from\" type=\"date\" value=\"%1\" required></div>"
                       "<div><label for=\"to\">结束日期</label><input id=\"to\" name=\"to\" type=\"date\" value=\"%2\" required></div>"
                       "</div><button class=\"go\" type=\"submit\">下载对账单 (PDF)</button></form>"
                       "<p class=\"note\">对账单与商场打印的相同, 期间最长一年。</p>")
            .arg(escape(from), escape(to));
    return Html::page(QStringLiteral("对账单"), &v, QStringLiteral("/statement"), body);
}

} // namespace Pages
