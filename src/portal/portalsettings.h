#pragma once
#include <QString>

// Section [portal] of tessella.ini: where and how the merchants' web
// service listens, and how it reads the store.
//   listen      = 0.0.0.0:8443      address and port (IPv6 as [::]:8443)
//   cert, key   = PEM files          TLS certificate chain and its key; both
//                                    empty means plain HTTP, taken only on a
//                                    loopback address (behind a proxy)
//   proxy       = yes | no           a reverse proxy on this machine forwards
//                                    the requests: the client's address is the
//                                    last one of X-Forwarded-For
//   pg_user, pg_password             on the server engine, a role that may
//                                    only SELECT, for reading the store
//   threads     = 8                  requests served at once
struct PortalSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 8443;
    QString cert;
    QString key;
    bool proxy = false;
    QString pgUser;
    QString pgPassword;
    int threads = 8;

    bool tls() const { return !cert.isEmpty() || !key.isEmpty(); }
    // 127.0.0.0/8, ::1 or localhost.
    bool loopback() const;

    // From the program folder's tessella.ini; paths relative to that folder.
    static PortalSettings load();
    // Why the service cannot start with these settings; empty when it can.
    QString problem() const;
};
