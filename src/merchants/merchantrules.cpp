#include "merchants/merchantrules.h"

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
