// Makes a large store for benchmarks and trials (see storegen.h):
//
//   make_store --engine sqlcipher --file big.mdb --key KEY [sizes]
//   make_store --engine postgres --host /tmp/pg --port 5432 --database big [sizes]
//
// sizes: --days 100 --tickets-per-day 2000 --lines-per-ticket 5 --grids 1000
//        --goods 10000 --stock 1000 --last-day yyyy-MM-dd (default yesterday)
// The file must not exist yet; the database is created (--replace drops one
// of that name first). The key defaults to TESSELLA_DB_PASSWORD; the user
// "admin" gets the password "admin".
#include "data/postgresdb.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include "data/timezone.h"
#include "storegen.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// The command line: each member describes one option, and the parser holds the values given. The
// members double as keys, as in parser.value(days), so an option's name is spelled only once.
// Values stay text until sizes() or server() converts them.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption engine{QStringLiteral("engine"), QStringLiteral("sqlcipher or postgres"), QStringLiteral("engine"),
                              QStringLiteral("sqlcipher")};
    QCommandLineOption file{QStringLiteral("file"), QStringLiteral("store file to make"), QStringLiteral("path")};
    // The environment is read while Options is being constructed; a --key on the command line
    // takes precedence over it.
    QCommandLineOption key{QStringLiteral("key"), QStringLiteral("store passphrase"), QStringLiteral("key"),
                           qEnvironmentVariable("TESSELLA_DB_PASSWORD")};
    QCommandLineOption host{QStringLiteral("host"), QStringLiteral("server host or socket folder"), QStringLiteral("host")};
    QCommandLineOption port{QStringLiteral("port"), QStringLiteral("server port"), QStringLiteral("port"),
                            QStringLiteral("5432")};
    QCommandLineOption user{QStringLiteral("user"), QStringLiteral("server user"), QStringLiteral("user"),
                            QStringLiteral("postgres")};
    QCommandLineOption database{QStringLiteral("database"), QStringLiteral("database to create"), QStringLiteral("name")};
    QCommandLineOption replace{QStringLiteral("replace"), QStringLiteral("drop a database of that name first")};
    QCommandLineOption days{QStringLiteral("days"), QStringLiteral("days of sales"), QStringLiteral("n"),
                            QStringLiteral("100")};
    QCommandLineOption tickets{QStringLiteral("tickets-per-day"), QStringLiteral("tickets a day"), QStringLiteral("n"),
                               QStringLiteral("2000")};
    QCommandLineOption lines{QStringLiteral("lines-per-ticket"), QStringLiteral("lines a ticket"), QStringLiteral("n"),
                             QStringLiteral("5")};
    QCommandLineOption grids{QStringLiteral("grids"), QStringLiteral("grids"), QStringLiteral("n"), QStringLiteral("1000")};
    QCommandLineOption goods{QStringLiteral("goods"), QStringLiteral("goods"), QStringLiteral("n"), QStringLiteral("10000")};
    QCommandLineOption stock{QStringLiteral("stock"), QStringLiteral("stock left of each goods"), QStringLiteral("n"),
                             QStringLiteral("1000")};
    QCommandLineOption lastDay{QStringLiteral("last-day"), QStringLiteral("day of the last sales"),
                               QStringLiteral("yyyy-MM-dd")};

    // Members are initialised before this body runs, so the options are complete when they are
    // handed to the parser. A new option has to be added to this list too, or the parser rejects
    // it as unknown.
    Options()
    {
        parser.setApplicationDescription(QStringLiteral("Makes a large Tessella store for benchmarks."));
        parser.addHelpOption();
        parser.addOptions({engine, file, key, host, port, user, database, replace, days, tickets, lines, grids, goods,
                           stock, lastDay});
    }

    // Turns the option texts into numbers without judging them: text that is no number becomes 0,
    // and main has StoreGen::problem look at the result. With the defaults, 100 days of 2000
    // tickets of 5 lines make 1,000,000 sale lines.
    StoreGen::Sizes sizes() const
    {
        StoreGen::Sizes s;
        s.days = parser.value(days).toInt();
        s.ticketsPerDay = parser.value(tickets).toInt();
        s.linesPerTicket = parser.value(lines).toInt();
        s.grids = parser.value(grids).toInt();
        s.goods = parser.value(goods).toInt();
        s.stock = parser.value(stock).toDouble();
        // Without the option the day that Sizes starts with stays. Text that is no ISO date, such
        // as 2023-02-30, gives an invalid QDate.
        if (parser.isSet(lastDay))
            s.lastDay = QDate::fromString(parser.value(lastDay), Qt::ISODate);
        return s;
    }

    // The database name is a parameter because openStore connects twice with otherwise equal
    // settings: to "postgres" to create the new database, then to the new one.
    PgSettings server(const QString& name) const
    {
        PgSettings s;
        s.host = parser.value(host);
        s.port = parser.value(port).toInt();
        s.user = parser.value(user);
        s.database = name;
        return s;
    }
};

// Opens the store that main fills, on the chosen engine. Options that are missing or unknown throw
// DbError before any file or server is touched, and main reports them.
std::unique_ptr<Db> openStore(const Options& o)
{
    if (o.parser.value(o.engine) == QLatin1String("sqlcipher")) {
        if (!o.parser.isSet(o.file))
            throw DbError(QStringLiteral("--file is needed"));
        return std::make_unique<SqlCipherDb>(o.parser.value(o.file), o.parser.value(o.key), true);
    }
    if (o.parser.value(o.engine) != QLatin1String("postgres"))
        throw DbError(QStringLiteral("--engine is sqlcipher or postgres"));
    const QString name = o.parser.value(o.database);
    if (name.isEmpty())
        throw DbError(QStringLiteral("--database is needed"));
    {
        // The new database doesn't exist yet, so the creating is done from "postgres". The block
        // ends this connection before the one that is returned opens.
        PostgresDb admin(o.server(QStringLiteral("postgres")));
        // Without --replace an existing database of that name is kept: the server then refuses the
        // CREATE DATABASE below.
        if (o.parser.isSet(o.replace))
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + Db::quoted(name));
        // A database name can't be a bound parameter, so it goes into the statement text as a
        // quoted identifier.
        admin.exec(QStringLiteral("CREATE DATABASE ") + Db::quoted(name));
    }
    return std::make_unique<PostgresDb>(o.server(name));
}

} // namespace

// Exits with 0 when the store is made, 2 when the sizes are refused and 1 on a DbError.
int main(int argc, char** argv)
{
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    Options o;
    // Handles --help and unknown options itself by ending the program, so the code below sees only
    // options that parsed.
    o.parser.process(app);
    const StoreGen::Sizes sizes = o.sizes();
    // Comes before openStore, so that refused sizes can't cost an existing database that --replace
    // would drop.
    if (const QString p = StoreGen::problem(sizes); !p.isEmpty()) {
        std::fprintf(stderr, "make_store: %s\n", qPrintable(p));
        return 2;
    }
    try {
        QElapsedTimer t;
        // The seconds printed cover opening the store, creating its tables and filling it.
        t.start();
        auto db = openStore(o);
        Schema::createStore(*db, QStringLiteral("admin"));
        StoreGen::fill(*db, sizes);
        std::printf("%lld sale lines of %d days, %d grids, %d goods in %.1f s\n",
                    static_cast<long long>(sizes.lines()), sizes.days, sizes.grids, sizes.goods,
                    double(t.elapsed()) / 1000.0);
    } catch (const DbError& e) {
        std::fprintf(stderr, "make_store: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
