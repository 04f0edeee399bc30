/*
 * Builds the portal's pages as text and holds their one style sheet. page sets the common frame
 * around a body and, when given a viewer, adds the merchant line, the links and the logout form;
 * message makes a short error text into such a page. Titles and the viewer's values go through
 * escape, but page inserts its body as it stands, so whoever builds a body must escape the data in
 * it.
 */
#include "portal/html.h"

namespace Html {

namespace {
// Marks and embeddings that turn the text after them around: a name holding
// one could make the rest of a line read differently from what it is.
bool bidiControl(QChar c)
{
    // These are the direction marks, then the embeddings and overrides, then the isolates, each
    // with their closing characters. All lie below 0x10000, so looking at single UTF-16 units is
    // enough.
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}
} // namespace

// Fits both element text and quoted attribute values, since both kinds of quote are replaced. Give
// it raw text and only once: a second pass would escape the ampersands of the first.
QString escape(const QString& text)
{
    QString out;
    // Room for an eighth more, 90 for 80 characters; longer results still grow as needed.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            // Drops control characters other than tab and newline, carriage return included. The
            // break leaves just the switch, so the loop goes on with the next character.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
                break;
            if (bidiControl(c))
                break;
            // Surrogate pairs arrive here one half after the other and stay together in the
            // output.
            out += c;
        }
    }
    return out;
}

const QByteArray& styleSheet()
{
    // Built on the first call, which C++ makes safe between threads, and kept to the end of the
    // program, so the returned reference stays valid.
    static const QByteArray css = QByteArrayLiteral(
        "*{box-sizing:border-box}"
        "body{margin:0;font-family:\"WenQuanYi Micro Hei\",\"Noto Sans CJK SC\",\"PingFang SC\",\"Microsoft YaHei\",sans-serif;"
        "font-size:16px;line-height:1.5;color:#222;background:#f4f4f2}"
        "header{background:#35524a;color:#fff;padding:.6rem 1rem}"
        "header h1{font-size:1.1rem;margin:0}header p{margin:0;font-size:.9rem;opacity:.9}"
        // One row of links, 退出 apart at its end as the button it is.
        "nav{display:flex;flex-wrap:nowrap;align-items:center;gap:.3rem;padding:.5rem 1rem;background:#e3e8e5;overflow-x:auto}"
        "nav a,nav button{font:inherit;font-size:.95rem;padding:.35rem .6rem;border-radius:.3rem;color:#234;white-space:nowrap;"
        "text-decoration:none;background:#fff;border:1px solid #c5cfca;cursor:pointer}"
        "nav a.on{background:#35524a;color:#fff;border-color:#35524a}"
        "nav form{margin:0 0 0 auto}"
        "nav button{color:#b3261e;border-color:#d9a5a0;background:#fbeeed}"
        "main{max-width:48rem;margin:0 auto;padding:1rem}"
        "h2{font-size:1.15rem;margin:.2rem 0 .8rem}h3{font-size:1rem;margin:1.2rem 0 .4rem}"
        ".total{font-size:1.4rem;font-weight:bold;margin:.4rem 0 1rem}"
        ".wrap{overflow-x:auto}"
        "table{border-collapse:collapse;width:100%;background:#fff;font-size:.9rem}"
        "th,td{border-bottom:1px solid #ddd;padding:.35rem .3rem;text-align:left;vertical-align:top}"
        "th{background:#eef1ef;font-weight:normal;color:#555;white-space:nowrap}"
        "td.n,th.n{text-align:right;white-space:nowrap}"
        "tr.sum td{font-weight:bold;background:#f7f7f4}"
        "td.name{overflow-wrap:anywhere}"
        "td .id{display:block;color:#777;font-size:.8rem}"
        "tr.low td{background:#fdecea}.mark{display:block;color:#b3261e;font-weight:bold}"
        "form.box{background:#fff;padding:1rem;border:1px solid #ddd;border-radius:.4rem}"
        "label{display:block;margin:.5rem 0 .2rem}"
        "input,select{font:inherit;width:100%;padding:.45rem;border:1px solid #aaa;border-radius:.3rem}"
        "button.go{font:inherit;margin-top:.9rem;padding:.5rem 1.2rem;background:#35524a;color:#fff;border:0;"
        "border-radius:.3rem;cursor:pointer}"
        ".row{display:flex;gap:.6rem;flex-wrap:wrap}.row>div{flex:1 1 9rem}"
        ".error{color:#b3261e;background:#fdecea;padding:.5rem;border-radius:.3rem}"
        ".note{color:#666;font-size:.85rem}"
        // A phone: everything a table holds stays within the screen's width.
        "@media (max-width:480px){"
        "nav{gap:.2rem;padding:.4rem}"
        "nav a,nav button{font-size:.8rem;padding:.3rem .3rem}"
        "main{padding:.6rem}"
        "table{font-size:.82rem}"
        "th,td{padding:.3rem .15rem}"
        "}");
    return css;
}

namespace {
struct Link {
    const char* path;
    const char* caption;
};
// The paths are also compared with page's current argument, so a caller must pass exactly one of
// these strings to have its link marked.
const Link kLinks[] = {{"/today", "今日销售"}, {"/sales", "销售查询"}, {"/goods", "我的商品"},
                       {"/leases", "租约与结算"}, {"/statement", "对账单"}};
} // namespace

// A null viewer leaves out the merchant line, the links and the logout form, as a page before
// login needs.
QByteArray page(const QString& title, const Viewer* viewer, const QString& current, const QString& body)
{
    QString out;
    // A guess at the size of the frame that saves repeated growing; it is no limit.
    out.reserve(body.size() + 2048);
    out += QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<meta name=\"referrer\" content=\"no-referrer\">"
                          "<link rel=\"stylesheet\" href=\"/style.css\"><title>");
    out += escape(title) + QStringLiteral(" - 商家网上查询</title></head><body><header><h1>商家网上查询</h1>");
    if (viewer)
        out += QStringLiteral("<p>商家 ") + escape(viewer->merchant) + QStringLiteral("</p>");
    out += QStringLiteral("</header>");
    if (viewer) {
        out += QStringLiteral("<nav>");
        for (const Link& l : kLinks) {
            const QString path = QString::fromLatin1(l.path);
            // All three values are filled in one pass. They come from constants in this code and
            // so are not escaped.
            out += QStringLiteral("<a href=\"%1\"%2>%3</a>")
                       .arg(path, path == current ? QStringLiteral(" class=\"on\"") : QString(),
                            QString::fromUtf8(l.caption));
        }
        // Logging out is a form post, unlike the links beside it, so that the viewer's csrf value
        // goes along as a hidden field.
        out += QStringLiteral("<form method=\"post\" action=\"/logout\"><input type=\"hidden\" name=\"csrf\" value=\"")
            + escape(viewer->csrf) + QStringLiteral("\"><button type=\"submit\">退出</button></form></nav>");
    }
    out += QStringLiteral("<main><h2>") + escape(title) + QStringLiteral("</h2>") + body
        + QStringLiteral("</main></body></html>");
    // Encoded as UTF-8 to agree with the charset named in the head.
    return out.toUtf8();
}

QByteArray message(const QString& title, const QString& text, const Viewer* viewer)
{
    // The way back depends on the viewer: today's sales when there is one, else the login page.
    const QString back = viewer ? QStringLiteral("<p><a href=\"/today\">返回</a></p>")
                                : QStringLiteral("<p><a href=\"/login\">返回登录页</a></p>");
    // The empty current matches no path, so no link is marked. The text is escaped here, so
    // callers pass it raw.
    return page(title, viewer, QString(), QStringLiteral("<p class=\"error\">") + escape(text) + QStringLiteral("</p>") + back);
}

} // namespace Html
