#pragma once
#include "merchants/statement.h"
#include "portal/portalsettings.h"
#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <memory>

class PortalStore;

// The merchants' web service: each merchant logs in with his number and web
// password and sees his own sales, goods, leases and statements, read from
// the store and never written to it (but for the login log).
class PortalServer {
public:
    struct Options {
        PortalSettings settings;
        // The clock of logins, idle ends, lockouts and "today".
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // The statement as a PDF; empty with *error on failure.
        std::function<QByteArray(const Statement::Sheet&, QString* error)> pdf;
    };
    PortalServer(PortalStore& store, Options options);
    ~PortalServer();
    PortalServer(const PortalServer&) = delete;
    PortalServer& operator=(const PortalServer&) = delete;

    // Opens the listening socket (port 0: any free one). False with *error
    // when the certificate or the address cannot be used.
    bool bind(QString* error);
    int port() const;
    // Serves until stop(); blocks.
    void run();
    // Serves on a thread of its own until stop() or destruction.
    void start();
    void stop();

    // The headers every response carries.
    static const char* contentSecurityPolicy();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
