/*
 * Carries a merchant's details between the window's boxes and a Merchant record, and decides
 * whether the typed details may be stored. The boxes take more text than the columns hold; read()
 * trims it, and check() judges the trimmed text, stopping at the first refusal. Nothing is stored
 * here: the caller runs check() first and then passes on what read() returns. The box pointers are
 * used without a null test, so they must all be set beforehand.
 */
#include "merchants/merchantdetails.h"
#include "data/emailcheck.h"
#include "ui/dialogs.h"
#include "ui/keyfilter.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

namespace {
// A box's label without its colon and blanks: "姓 名:" -> "姓名".
QString fieldName(const QLineEdit* box)
{
    // Blanks go first, since one behind the colon would end the loop below before it removed
    // anything.
    QString name = box->accessibleName();
    name.remove(u' ');
    while (name.endsWith(u':') || name.endsWith(u'：'))
        name.chop(1);
    return name;
}

// Returns false each time, so a check can show its message, set the focus and fail in one
// statement.
bool refuse(QWidget* box, const QString& message)
{
    Dialogs::get().warning(message);
    box->setFocus();
    return false;
}
}

std::array<std::pair<QLineEdit*, int>, 7> MerchantDetails::columns() const
{
    using namespace MerchantRules;
    // This order decides which box fitsColumns() refuses first. The memo is left out: it is not a
    // QLineEdit and has no width constant.
    return {{{name, kNameWidth}, {idCard, kIdCardWidth}, {tel, kTelWidth}, {mobile, kMobileWidth},
             {postalCode, kPostalCodeWidth}, {address, kAddressWidth}, {email, kEmailWidth}}};
}

void MerchantDetails::capToColumns() const
{
    // Twice the width, but at least 40: the address (100) is capped at 200, the postal code (10)
    // at 40.
    for (auto [box, width] : columns())
        box->setMaxLength(std::max(40, 2 * width));
}

MerchantRules::Merchant MerchantDetails::read(qint64 id) const
{
    MerchantRules::Merchant m;
    m.id = id;
    m.name = name->text().trimmed();
    m.idCard = idCard->text().trimmed();
    m.tel = tel->text().trimmed();
    m.mobile = mobile->text().trimmed();
    m.postalCode = postalCode->text().trimmed();
    m.address = address->text().trimmed();
    m.email = email->text().trimmed();
    m.memo = memo->toPlainText().trimmed();
    return m;
}

void MerchantDetails::fill(const MerchantRules::Merchant& m) const
{
    name->setText(m.name);
    idCard->setText(m.idCard);
    tel->setText(m.tel);
    mobile->setText(m.mobile);
    postalCode->setText(m.postalCode);
    address->setText(m.address);
    email->setText(m.email);
    memo->setPlainText(m.memo);
}

// A default Merchant has only empty texts, so this empties the memo too.
void MerchantDetails::clear() const { fill({}); }

bool MerchantDetails::check() const
{
    // The 0 is a mere filler; the checks look at the texts alone.
    const MerchantRules::Merchant m = read(0);
    if (m.name.isEmpty())
        return refuse(name, QStringLiteral("姓名不能为空！"));
    if (!m.email.isEmpty() && !isValidEmail(m.email))
        return refuse(email, QStringLiteral("非法的电子邮箱！"));
    if (!MerchantRules::validIdCard(m.idCard))
        return refuse(idCard, QStringLiteral("身份证号码有误！"));
    return fitsColumns();
}

// The key rules and the box caps only help while typing; text from an
// assistive tool passes both. So the trimmed text of every box is checked
// here against its key rule and its column's width.
bool MerchantDetails::fitsColumns() const
{
    for (auto [box, width] : columns()) {
        const QString text = box->text().trimmed();
        // The key filter is looked up as a direct child of its box. A box without one is held to
        // its width only.
        const auto* keys = box->findChild<KeyFilter*>(QString(), Qt::FindDirectChildrenOnly);
        if (keys && !keys->admitsAll(text))
            return refuse(box, keys->message());
        // A name of 20 characters passes and one of 21 is refused; blanks around it do not count.
        if (text.size() > width)
            return refuse(box, QStringLiteral("%1不能超过%2个字！").arg(fieldName(box)).arg(width));
    }
    return true;
}
