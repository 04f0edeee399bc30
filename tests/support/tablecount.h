#pragma once
#include "data/db.h"
#include <QString>

// How many rows `table` holds.
int count(Db& db, const QString& table);
