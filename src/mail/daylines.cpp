#include "mail/daylines.h"
#include "data/db.h"
#include <map>

namespace {

// The snapshot in the columns' declared order. A looked-up value takes min():
// an old store may hold a number twice, and both engines must then agree.
QString refillStatement(const Db& db)
{
    return QStringLiteral(
               "INSERT INTO tempsaleinfo SELECT list.list_id, %1, list.\"operator\", list.\"date\", list.amount, "
               "list.discount, list.merchandise_id, %2, "
               "(SELECT min(merchandise.\"name\") FROM merchandise WHERE merchandise.id = list.merchandise_id), "
               "(SELECT min(merchandise.price) FROM merchandise WHERE merchandise.id = list.merchandise_id), "
               "(SELECT min(ss.client_id) FROM ss WHERE ss.merchandise_id = list.merchandise_id), "
               "(SELECT min(client.\"name\") FROM client, ss WHERE ss.merchandise_id = list.merchandise_id "
               "AND client.id = ss.client_id) "
               "FROM list ORDER BY list.list_id ASC")
        .arg(db.truncInt(QStringLiteral("list.list_id / 10000")),
             db.truncInt(QStringLiteral("list.merchandise_id / 1000")));
}

// Lines of one grid and goods name come in ticket order, the same on both engines.
const QString kLinesOfDay = QStringLiteral(
    "SELECT \"商家编号\", \"铺位编号\", \"商品名称\", \"数量\" FROM tempsaleinfo "
    "WHERE \"日期\" = ? AND \"商家编号\" IS NOT NULL "
    "ORDER BY \"商家编号\", \"铺位编号\", \"商品名称\", \"销售单编号\"");

} // namespace

int dateNumber(const QDate& day)
{
    return day.toString(QStringLiteral("yyMMdd")).toInt();
}

std::vector<MerchantDay> loadDay(Db& db, const QDate& day)
{
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM tempsaleinfo"));
    db.exec(refillStatement(db));
    const ResultSet lines = db.query(kLinesOfDay, {dateNumber(day)});
    const ResultSet clients = db.query(QStringLiteral("SELECT id, \"name\", email FROM client ORDER BY id"));
    t.commit();

    std::map<qint64, std::vector<SaleLine>> byMerchant;
    for (int r = 0; r < lines.rowCount(); ++r)
        byMerchant[lines.integer(r, 0)].push_back(
            SaleLine{lines.integer(r, 1), lines.displayText(r, 2), lines.number(r, 3)});

    std::vector<MerchantDay> result;
    for (int r = 0; r < clients.rowCount(); ++r) {
        auto it = byMerchant.find(clients.integer(r, 0));
        if (it == byMerchant.end())
            continue;
        result.push_back(MerchantDay{it->first, clients.text(r, QStringLiteral("name")),
                                     clients.text(r, QStringLiteral("email")), std::move(it->second)});
        byMerchant.erase(it); // a merchant number held twice gets one mail
    }
    return result;
}
