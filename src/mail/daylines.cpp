#include "mail/daylines.h"
#include "data/db.h"
#include "data/identifiers.h"
#include "data/salelines.h"
#include "data/tform_dm.h"
#include <map>

std::vector<MerchantDay> loadDay(Db& db, const QDate& day)
{
    // Two plain reads and no transaction: on the embedded store a transaction
    // takes the write lock, and the tills must go on posting meanwhile. A
    // merchant added between the two reads has no lines yet; one removed
    // loses his mail, as if the run had started a moment later.
    const Ids::TicketRange tickets = Ids::ticketRange(day, day);
    const ResultSet lines = db.query(TForm_DM::mailLinesSql(db), SaleLines::twice({tickets.first, tickets.last}));
    const ResultSet clients = db.query(QStringLiteral("SELECT id, \"name\", email FROM client ORDER BY id"));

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
