#pragma once
#include "data/db.h"
#include <memory>

// The server a benchmark runs on besides the embedded store: the one that
// TESSELLA_BENCH_PG_HOST and _PORT name (bench/run.sh starts a throwaway
// one). Returns a connection to a new, empty database of that name
// (an older one is dropped), or nullptr with a line printed when no server
// is named.
std::unique_ptr<Db> freshBenchServerStore(const QString& database, const char* script);
// The settings of that database of the server.
struct PgSettings;
PgSettings benchServerSettings(const QString& database);
// Another connection to that database of the server (a second terminal).
std::unique_ptr<Db> connectBenchServer(const QString& database);
// A connection to it that can only read.
std::unique_ptr<Db> readOnlyBenchServer(const QString& database);
