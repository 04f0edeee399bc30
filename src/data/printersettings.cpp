/*
 * Loads and stores the printer section of an ini file, and turns its five paper texts into a page
 * size with margins. Values stay text from read() to write(); narrowPage() parses them when a page
 * is wanted. A value that makes no page comes back as a Chinese message in the page's error field
 * instead of a size.
 */
#include "data/printersettings.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include <cmath>
#include <optional>

namespace {
const QString kSection = QStringLiteral("Prn");
constexpr double kDefaultWidth = 58;
constexpr double kLargest = 1000; // no roll is wider, no margin larger

QString get(const char* key) { return IniFile::read(PrinterSettings::file(), kSection, QString::fromLatin1(key)); }

bool put(const char* key, const QString& value)
{
    return IniFile::write(PrinterSettings::file(), kSection, QString::fromLatin1(key), value);
}

// A paper value in millimetres; nullopt when it is no number or out of range.
std::optional<double> millimetres(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > kLargest)
        return std::nullopt;
    return v;
}

QString refusal(const QString& problem)
{
    return QStringLiteral("没有打印：打印机设置中的%1，请在“打印机设置”中改正。").arg(problem);
}

QString badValue(const QString& label, const QString& text)
{
    return refusal(QStringLiteral("“%1”（%2）不是0到%3之间的数字(毫米)").arg(label, text.trimmed()).arg(kLargest));
}
} // namespace

QString PrinterSettings::file() { return ProgramFolder::file(QStringLiteral("printerset.ini")); }

PrinterSettings PrinterSettings::read()
{
    // Positional: the order must follow the declaration of the fields in the struct.
    return {get("printer"), get("width"), get("top"), get("bottom"), get("left"), get("right"), get("corp"), get("tel")};
}

bool PrinterSettings::write() const
{
    // The first key that fails stops the rest, so after false the keys before it already hold
    // their new values.
    return put("printer", printer) && put("width", width) && put("top", top) && put("bottom", bottom)
        && put("left", left) && put("right", right) && put("corp", corp) && put("tel", tel);
}

bool PrinterSettings::paperGiven() const
{
    for (const QString* v : {&width, &left, &right, &top, &bottom}) {
        // One blank value selects the default paper, and the other four are then neither used nor
        // checked.
        if (v->trimmed().isEmpty())
            return false;
    }
    return true;
}

NarrowPage PrinterSettings::narrowPage(int lines, double mmPerLine) const
{
    // 30 lines at 4 mm give 30 x 4 + 20 = 140 mm.
    const double content = lines * mmPerLine + 20;
    if (!paperGiven())
        return {QSizeF(kDefaultWidth, content), QMarginsF(), {}};

    struct Setting {
        const QString& text;
        const char* label;
    };
    // The order fixes which entry of mm belongs to which setting below.
    const Setting settings[] = {{width, "纸张宽度"}, {left, "左边空白"}, {right, "右边空白"},
                                {top, "顶部空白"}, {bottom, "底部空白"}};
    double mm[5];
    for (int i = 0; i < 5; ++i) {
        const auto v = millimetres(settings[i].text);
        if (!v)
            return {{}, {}, badValue(QString::fromUtf8(settings[i].label), settings[i].text)};
        mm[i] = *v;
    }
    const double w = mm[0], l = mm[1], r = mm[2], t = mm[3], b = mm[4];
    // Equality is refused too: width 10 with margins 5 and 5 leaves no room to print.
    if (w <= l + r)
        return {{}, {}, refusal(QStringLiteral("“纸张宽度”（%1）不大于“左边空白”与“右边空白”之和（%2）")
                                    .arg(width.trimmed())
                                    .arg(l + r))};
    return {QSizeF(w, t + content + b), QMarginsF(l, t, r, b), {}};
}

bool PrinterSettings::printsAutomatically() { return get("automan") != QLatin1String("man"); }

bool PrinterSettings::setPrintsAutomatically(bool automatic)
{
    return put("automan", automatic ? QStringLiteral("auto") : QStringLiteral("man"));
}
