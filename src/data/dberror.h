#pragma once
#include <QString>
#include <stdexcept>

// An error reported by the database engine. text() is the engine's own message,
// which the program shows to the user unchanged; kind() lets a caller react to
// the few errors it can do something about, code() is the engine's own code
// (SQLSTATE on the server, the extended result code on the embedded engine).
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        UniqueViolation,  // a unique key refused the row (a number another terminal took)
        Busy,             // the store stayed locked past the wait
        Serialization,    // the server gave up the transaction to keep terminals apart
        ConnectionLost,   // the server went away; a lost COMMIT has an unknown outcome
        TransactionFailed // commit of a transaction an earlier error had already spoiled
    };

    explicit DbError(const QString& text, Kind kind = Kind::Other, QString code = {})
        : std::runtime_error(text.toStdString()), m_text(text), m_kind(kind), m_code(std::move(code))
    {
    }
    const QString& text() const { return m_text; }
    Kind kind() const { return m_kind; }
    const QString& code() const { return m_code; }

private:
    QString m_text;
    Kind m_kind;
    QString m_code;
};
