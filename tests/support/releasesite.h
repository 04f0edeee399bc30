#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A release of the program as its maker publishes one, made by the test: a
// key pair of its own (openssl), a folder with the new program, update.inf
// and its signature, served by Python's http.server on loopback; beside it
// a copy of the built program in a folder of its own to upgrade.
class ReleaseSite {
public:
    ReleaseSite();
    ~ReleaseSite();

    QString siteDir() const;
    QString programFile() const;    // the copy to upgrade
    QByteArray programBytes() const; // what it held at the start
    QByteArray publicKey() const;    // the test key's public half (PEM)
    QString otherKeyFile() const;    // a second key, whose signatures must not count

    // A stand-in for the new program: a script answering --version with
    // `version`; started otherwise, it leaves "<itself>.started" behind.
    static QByteArray program(const QString& version);
    // update.inf announcing `bytes` under the name `file`.
    static QByteArray manifest(const QString& version, const QString& file, const QByteArray& bytes);

    void write(const QString& name, const QByteArray& bytes);
    QByteArray read(const QString& name) const;
    // Signs update.inf into update.inf.sig (`openssl pkeyutl -sign -rawin`).
    void sign(const QString& keyFile = {});
    // The usual release: program(version) as "tessella-<version>", its update.inf, signed.
    void publish(const QString& version);

    // Serves the site folder; the address to use as "source".
    QString serve();
    void stop();
    // The server's request log so far ("GET /update.inf ..." lines).
    QString requests();

private:
    static void run(const QString& program, const QStringList& args);
    QTemporaryDir m_dir;
    QByteArray m_programBytes;
    QProcess m_server;
    QString m_log;
};
