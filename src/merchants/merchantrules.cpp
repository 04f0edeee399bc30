#include "merchants/merchantrules.h"
#include "data/webpassword.h"

std::optional<qint64> MerchantRules::smallestFreeNumber(Db& db)
{
    // Either 1 is free, or the smallest number right after a used one is.
    const ResultSet r = db.query(QStringLiteral(
        "SELECT min(n) AS n FROM ("
        " SELECT 1 AS n WHERE NOT EXISTS (SELECT 1 FROM client WHERE id = 1)"
        " UNION ALL"
        " SELECT c.id + 1 AS n FROM client c"
        " WHERE c.id >= 1 AND c.id < ? AND NOT EXISTS (SELECT 1 FROM client d WHERE d.id = c.id + 1)"
        ") AS free_numbers"),
                                 {kMaxMerchantNumber});
    if (r.isEmpty() || r.isNull(0, QStringLiteral("n")))
        return std::nullopt;
    return r.integer(0, QStringLiteral("n"));
}

bool MerchantRules::numberInUse(Db& db, qint64 id)
{
    return !db.query(QStringLiteral("SELECT 1 FROM client WHERE id = ?"), {id}).isEmpty();
}

bool MerchantRules::validIdCard(const QString& idCard)
{
    return idCard.isEmpty() || idCard.size() == 15 || idCard.size() == 18;
}

MerchantRules::Registration MerchantRules::registerMerchant(Db& db, const Merchant& m)
{
    try {
        Transaction t(db);
        if (numberInUse(db, m.id))
            return Registration::NumberTaken;
        db.exec(QStringLiteral("INSERT INTO client (id, \"name\", idcard, tel, mobile, postalcode, address, email, memotxt)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {m.id, m.name.trimmed(), m.idCard.trimmed(), m.tel.trimmed(), m.mobile.trimmed(),
                 m.postalCode.trimmed(), m.address.trimmed(), m.email.trimmed(), m.memo.trimmed()});
        t.commit();
        return Registration::Stored;
    } catch (const DbError&) {
        // The transaction is rolled back by now. If another terminal holds the
        // number, the unique key refused the row; anything else is a real error.
        if (numberInUse(db, m.id))
            return Registration::NumberTaken;
        throw;
    }
}

std::optional<MerchantRules::Merchant> MerchantRules::findMerchant(Db& db, qint64 id)
{
    const ResultSet r = db.query(QStringLiteral("SELECT * FROM client WHERE id = ? ORDER BY id LIMIT 1"), {id});
    if (r.isEmpty())
        return std::nullopt;
    const auto text = [&r](const char* column) { return r.text(0, QString::fromLatin1(column)); };
    return Merchant{id, text("name"), text("idcard"), text("tel"), text("mobile"),
                    text("postalcode"), text("address"), text("email"), text("memotxt")};
}

bool MerchantRules::changeMerchant(Db& db, const Merchant& m)
{
    db.exec(QStringLiteral("UPDATE client SET \"name\" = ?, idcard = ?, tel = ?, mobile = ?, postalcode = ?,"
                           " address = ?, email = ?, memotxt = ? WHERE id = ?"),
            {m.name.trimmed(), m.idCard.trimmed(), m.tel.trimmed(), m.mobile.trimmed(), m.postalCode.trimmed(),
             m.address.trimmed(), m.email.trimmed(), m.memo.trimmed(), m.id});
    return db.changedRows() > 0;
}

MerchantRules::Deletion MerchantRules::deleteMerchant(Db& db, qint64 id)
{
    Transaction t(db);
    // The lock comes before the checks: a lease being written holds the row
    // shared until it is stored, and the checks below then see it.
    if (db.query(QStringLiteral("SELECT id FROM client WHERE id = ?") + db.forUpdate(), {id}).isEmpty())
        return Deletion::NoSuchMerchant;
    if (!db.query(QStringLiteral("SELECT 1 FROM hire WHERE client_id = ? LIMIT 1"), {id}).isEmpty())
        return Deletion::HasLease;
    if (!db.query(QStringLiteral("SELECT 1 FROM ss WHERE client_id = ? LIMIT 1"), {id}).isEmpty())
        return Deletion::OwnsGoods;
    db.exec(QStringLiteral("DELETE FROM client WHERE id = ?"), {id});
    // His freed number goes to the next merchant registered, who must not
    // inherit his web login.
    WebPassword::clear(db, id);
    t.commit();
    return Deletion::Deleted;
}

QString MerchantRules::listStatement() { return QStringLiteral("SELECT * FROM client"); }

// The server keeps no order of its own: a changed row would move to the end.
QString MerchantRules::listOrder() { return QStringLiteral(" ORDER BY id"); }

QList<Cond::Field> MerchantRules::listFields()
{
    using Cond::Kind;
    return {{QStringLiteral("商家编号"), QStringLiteral("id"), Kind::Number},
            {QStringLiteral("商家姓名"), QStringLiteral("name"), Kind::Text},
            {QStringLiteral("身份证号"), QStringLiteral("IDcard"), Kind::Text},
            {QStringLiteral("电话"), QStringLiteral("tel"), Kind::Text},
            {QStringLiteral("手机"), QStringLiteral("mobile"), Kind::Text},
            {QStringLiteral("地址"), QStringLiteral("address"), Kind::Text},
            {QStringLiteral("邮政编码"), QStringLiteral("postalcode"), Kind::Text}};
}

QStringList MerchantRules::listOperators()
{
    return {QStringLiteral("="), QStringLiteral(">="), QStringLiteral("<="), QStringLiteral(">"),
            QStringLiteral("<"), QStringLiteral("<>"), QStringLiteral("between"), QStringLiteral("like")};
}
