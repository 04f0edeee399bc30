#pragma once
#include "data/db.h"

// The ten tables as the first stores were delivered, with a few rows: goods
// 1001001 (围巾, price 20, sum 39.5) and 1001002, two sale lines of ticket
// 2012150001 (one for goods long gone), merchant 1 and the user admin.
void makeDeliveredStore(Db& db);
