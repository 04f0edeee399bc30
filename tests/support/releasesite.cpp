/*
 * Builds a signed release in a temporary folder, and serves it over HTTP for an updater to fetch.
 * The constructor makes two keys and an executable copy of the built program; publish() then
 * writes the new program, its manifest and the signature, and serve() returns the address. Tests
 * can use write(), manifest() and sign() one by one to make releases that differ from the usual
 * one. Failing openssl commands and a server that does not come up end in a std::runtime_error.
 */
#include "support/releasesite.h"
#include "support/programrun.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <stdexcept>

ReleaseSite::ReleaseSite()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("site"));
    QDir(m_dir.path()).mkpath(QStringLiteral("program"));
    run(QStringLiteral("openssl"), {"genpkey", "-algorithm", "ed25519", "-out", m_dir.filePath("key.pem")});
    run(QStringLiteral("openssl"), {"genpkey", "-algorithm", "ed25519", "-out", m_dir.filePath("other.pem")});
    QFile built(tessellaBinary());
    if (!built.open(QIODevice::ReadOnly))
        throw std::runtime_error("TESSELLA_BINARY is not readable");
    // Kept in memory, so programBytes() still gives the starting content after an upgrade has
    // replaced the copy.
    m_programBytes = built.readAll();
    QFile copy(programFile());
    copy.open(QIODevice::WriteOnly);
    copy.write(m_programBytes);
    copy.close();
    // A newly written file is not executable, and the copy has to be run.
    copy.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ReleaseSite::~ReleaseSite() { stop(); }

QString ReleaseSite::siteDir() const { return m_dir.filePath(QStringLiteral("site")); }
QString ReleaseSite::programFile() const { return m_dir.filePath(QStringLiteral("program/tessella")); }
QByteArray ReleaseSite::programBytes() const { return m_programBytes; }
QString ReleaseSite::otherKeyFile() const { return m_dir.filePath(QStringLiteral("other.pem")); }

QByteArray ReleaseSite::publicKey() const
{
    QProcess p;
    p.start(QStringLiteral("openssl"), {"pkey", "-in", m_dir.filePath("key.pem"), "-pubout"});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

// The marker lies beside the script, because $0 is the path it was started by.
QByteArray ReleaseSite::program(const QString& version)
{
    return "#!/bin/sh\nif [ \"$1\" = --version ]; then echo " + version.toUtf8()
           + "; else touch \"$0.started\"; fi\n";
}

// Size and hash come from `bytes`, not from the file in the site folder. Passing other bytes than
// those written there gives a manifest that does not match its file.
QByteArray ReleaseSite::manifest(const QString& version, const QString& file, const QByteArray& bytes)
{
    return "[update]\nversion=" + version.toUtf8() + "\nfile=" + file.toUtf8()
           + "\nsize=" + QByteArray::number(bytes.size())
           + "\nsha256=" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\n";
}

// Does not sign: after a change to update.inf the old signature still covers the old bytes until
// sign() runs again.
void ReleaseSite::write(const QString& name, const QByteArray& bytes)
{
    QFile f(QDir(siteDir()).filePath(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QByteArray ReleaseSite::read(const QString& name) const
{
    QFile f(QDir(siteDir()).filePath(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// An empty `keyFile` means key.pem, the key publicKey() belongs to. Ed25519 signs the message
// itself rather than a digest made beforehand, hence -rawin.
void ReleaseSite::sign(const QString& keyFile)
{
    const QString inf = QDir(siteDir()).filePath(QStringLiteral("update.inf"));
    run(QStringLiteral("openssl"), {"pkeyutl", "-sign", "-rawin", "-inkey",
                                    keyFile.isEmpty() ? m_dir.filePath("key.pem") : keyFile, "-in", inf, "-out",
                                    inf + QStringLiteral(".sig")});
}

void ReleaseSite::publish(const QString& version)
{
    const QString file = QStringLiteral("tessella-") + version;
    write(file, program(version));
    write(QStringLiteral("update.inf"), manifest(version, file, program(version)));
    // Comes last, as it signs update.inf as it lies on disk.
    sign();
}

QString ReleaseSite::serve()
{
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one. The probe must be closed
    // before Python can bind the same port.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    m_server.start(QStringLiteral("python3"), {"-m", "http.server", "--bind", "127.0.0.1", "--directory", siteDir(),
                                               QString::number(port)});
    // A refused connection returns at once, so the 50 ms pause is what gives Python time to start:
    // at least five seconds over 100 tries. The check only connects and sends no request.
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100))
            return QStringLiteral("http://127.0.0.1:%1/").arg(port);
        QTest::qWait(50);
    }
    throw std::runtime_error("the release server did not start");
}

QString ReleaseSite::requests()
{
    // http.server logs to standard error, and reading it empties the buffer, so earlier lines are
    // kept in m_log.
    m_log += QString::fromUtf8(m_server.readAllStandardError());
    return m_log;
}

void ReleaseSite::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.kill();
    m_server.waitForFinished();
}

// Turns a timeout or a non-zero exit into an exception carrying the command line and its error
// output.
void ReleaseSite::run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished() || p.exitCode() != 0)
        throw std::runtime_error(qPrintable(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QLatin1String(": ")
                                            + QString::fromLocal8Bit(p.readAllStandardError())));
}
