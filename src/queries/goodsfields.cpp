/*
 * Supplies one fixed list of goods fields, each pairing the caption shown with a column name and
 * the kind of value it holds.
 */
#include "queries/goodsfields.h"

namespace Cond {

const QList<Field>& goodsFields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and all callers share it.
    static const QList<Field> fields = {
        {QStringLiteral("商品编号"), QStringLiteral("id"), Kind::Number},
        {QStringLiteral("名称"), QStringLiteral("name"), Kind::Text},
        {QStringLiteral("类型"), QStringLiteral("type"), Kind::Text},
        {QStringLiteral("单位"), QStringLiteral("unit"), Kind::Text},
        {QStringLiteral("单价"), QStringLiteral("price"), Kind::Number},
        {QStringLiteral("库存量"), QStringLiteral("storage"), Kind::Number},
        {QStringLiteral("本期销量"), QStringLiteral("sale"), Kind::Number},
        {QStringLiteral("本期销售额"), QStringLiteral("sum"), Kind::Number},
        {QStringLiteral("总销售量"), QStringLiteral("allsale"), Kind::Number},
        {QStringLiteral("总销售额"), QStringLiteral("allsum"), Kind::Number},
        {QStringLiteral("补货警告值"), QStringLiteral("alarm"), Kind::Number},
    };
    return fields;
}

} // namespace Cond
