#pragma once
#include "data/dataset.h"
#include "data/db.h"
#include <QObject>
#include <functional>
#include <map>
#include <memory>

// The data module: the one connection of the run and the shared datasets,
// known by their names (ADOQuery_grid, ADOTable_users, ...).
class TForm_DM : public QObject {
    Q_OBJECT
public:
    // Opens the configured store and upgrades it. On a failure the module has
    // no connection and openError() holds the engine's text for the caller
    // to show.
    TForm_DM(QObject* parent = nullptr);
    // Works on a store that is already open (tests, tools); `reopen` makes a
    // new connection after close() (default: the configured store).
    using Opener = std::function<std::unique_ptr<Db>()>;
    explicit TForm_DM(std::unique_ptr<Db> db, Opener reopen = {}, QObject* parent = nullptr);
    ~TForm_DM() override;

    static TForm_DM* instance();

    // Opens the connection when it is closed; throws DbError with the engine's text.
    Db& open();
    bool isOpen() const { return bool(m_db); }
    void close();
    Db& db() { return open(); }
    const QString& openError() const { return m_openError; }

    Dataset& dataset(const QString& name);

    // The daily mail's lines of a ticket range, live and kept (four values:
    // the first and the last ticket, twice): 商家编号, 铺位编号, 商品名称, 数量
    // by merchant, grid, goods name, then ticket; lines of goods without a
    // merchant are left out.
    static QString mailLinesSql(const Db& db);

    // The title-click sort toggle: true when the next click sorts descending.
    bool sortDescendingNext = false;

private:
    void createDatasets();
    void createEngineDatasets(const Db& db);

    std::unique_ptr<Db> m_db;
    QString m_openError;
    Opener m_reopen;
    std::map<QString, std::unique_ptr<Dataset>> m_datasets;
};
