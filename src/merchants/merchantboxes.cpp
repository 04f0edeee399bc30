/*
 * Connects a window's number, name and ID card boxes to the merchant lookups. Typing in the number
 * or name box starts a lookup, and a hit from either ends in chosen(), which fills the boxes,
 * moves the focus and emits found(). Text set by the code goes through setQuietly(), so filling a
 * box does not start another lookup. A store that cannot be opened is reported and the window
 * stays usable, while a query that fails in a typed lookup goes to lookupFailed().
 */
#include "merchants/merchantboxes.h"
#include "ui/dialogs.h"
#include "ui/lookuptrigger.h"
#include "data/identifiers.h"
#include "data/tform_dm.h"
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace {
void setQuietly(QLineEdit* edit, const QString& text)
{
    // Holds back textChanged until the function returns. Without it, writing the name would call
    // lookUpName(), which leads back to chosen(). Other listeners on the box are not told of the
    // new text either.
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

// The connection is opened again before each lookup; failing to open it is
// reported and the lookup stops.
Db* openStore()
{
    try {
        return &TForm_DM::instance()->db();
    } catch (const DbError&) {
        Dialogs::get().info(QStringLiteral("打开数据表失败！"));
        return nullptr;
    }
}
}

MerchantBoxes::MerchantBoxes(QLineEdit* number, QLineEdit* name, QLineEdit* idCard, QWidget* next)
    : QObject(number), m_number(number), m_name(name), m_idCard(idCard), m_next(next)
{
    // Merchant numbers have five digits. The cap stays above that: at five,
    // a pasted "000033" would be cut to "00003", another merchant's number.
    m_number->setMaxLength(10);
    new LookupTrigger(m_number, 5, [this](const QString& text) { lookUpNumber(text); });
    connect(m_name, &QLineEdit::textChanged, this, &MerchantBoxes::lookUpName);
}

void MerchantBoxes::fill(const HireRules::MerchantInfo& m)
{
    setQuietly(m_number, Ids::merchantText(m.id));
    setQuietly(m_name, m.name);
    setQuietly(m_idCard, m.idCard);
}

void MerchantBoxes::show(Db& db, qint64 merchant)
{
    std::optional<HireRules::MerchantInfo> m;
    try {
        // A failed read leaves `m` empty, so the fallback below serves it and an unknown number
        // alike, without a dialog.
        m = HireRules::merchantByNumber(db, merchant);
    } catch (const DbError&) {
    }
    fill(m.value_or(HireRules::MerchantInfo{merchant, {}, {}}));
}

void MerchantBoxes::clear()
{
    for (QLineEdit* e : {m_number, m_name, m_idCard})
        setQuietly(e, QString());
}

std::optional<qint64> MerchantBoxes::number() const
{
    return numberIn(m_number->text());
}

std::optional<qint64> MerchantBoxes::numberIn(const QString& text)
{
    const QString t = text.trimmed();
    // Only ASCII digits count, so a sign or a full-width digit is refused. With five digits at
    // most, toLongLong() cannot overflow: "00003" gives 3.
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (t.isEmpty() || t.size() > 5 || !std::all_of(t.begin(), t.end(), digit))
        return std::nullopt;
    return t.toLongLong();
}

void MerchantBoxes::lookupFailed()
{
    Dialogs::get().titled(QStringLiteral("数据库连接错误"), QStringLiteral("请与管理员联系。"));
    // exit() only tells the event loop to stop and then returns, so the callers leave their lookup
    // right after this.
    QCoreApplication::exit(1);
}

// The text handed over is not used; number() reads the box again by its own rules.
void MerchantBoxes::lookUpNumber(const QString&)
{
    Db* db = openStore();
    if (!db)
        return;
    std::optional<HireRules::MerchantInfo> merchant;
    try {
        // Text such as "12a45" is no number: no query runs, and `merchant` stays empty and gets
        // the same message as an unknown number.
        if (const auto id = number())
            merchant = HireRules::merchantByNumber(*db, *id);
    } catch (const DbError&) {
        return lookupFailed();
    }
    if (!merchant) {
        Dialogs::get().info(QStringLiteral("输入的编号不存在,请确认后再输入，或者选用其他的方式"));
        m_number->setFocus();
        return;
    }
    chosen(*merchant);
}

void MerchantBoxes::lookUpName(const QString& text)
{
    // Emptying the name box searches for nothing and leaves the other boxes as they are.
    if (text.isEmpty())
        return;
    Db* db = openStore();
    if (!db)
        return;
    std::optional<HireRules::MerchantInfo> merchant;
    try {
        merchant = HireRules::merchantByName(*db, text);
    } catch (const DbError&) {
        return lookupFailed();
    }
    if (merchant)
        chosen(*merchant);
}

void MerchantBoxes::chosen(const HireRules::MerchantInfo& m)
{
    // The number box keeps what was typed ("00003" stays as it is).
    if (number() != m.id)
        setQuietly(m_number, Ids::merchantText(m.id));
    setQuietly(m_name, m.name);
    setQuietly(m_idCard, m.idCard);
    m_next->setFocus();
    // Comes last, so a directly connected slot finds the boxes filled and can still put the focus
    // elsewhere.
    emit found(m.id);
}

std::optional<HireRules::MerchantInfo> MerchantBoxes::typedMerchant(Db& db, QLineEdit* box)
{
    const QString text = box->text();
    if (text.size() != 5)
        return std::nullopt;
    std::optional<HireRules::MerchantInfo> m;
    try {
        // Text that is not a number turns into 0 here, a number smallestFreeNumber() never offers.
        m = HireRules::merchantByNumber(db, text.toLongLong());
    } catch (const DbError&) {
        Dialogs::get().info(QStringLiteral("打开数据表失败！"));
        return std::nullopt;
    }
    if (!m) {
        Dialogs::get().info(QStringLiteral("输入的编号不存在,请确认后再输入，或者选用其他的方式"));
        box->setFocus();
    }
    return m;
}
