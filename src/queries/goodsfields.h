#pragma once
#include "lists/conditionsql.h"

namespace Cond {
// The goods fields the query windows offer on table merchandise.
const QList<Field>& goodsFields();
} // namespace Cond
