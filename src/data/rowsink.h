#pragma once
#include <QStringList>
#include <QtGlobal>

// Receives the rows of a query as the engine steps them, one value at a time
// in column order, so a large result is never held twice. Dates arrive as
// Julian day numbers and moments as the stored wall-clock time, without any
// time-zone conversion.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void start(const QStringList& columns) = 0; // once, before the first row
    virtual void null() = 0;
    virtual void integer(qint64 value) = 0;
    virtual void real(double value) = 0;
    virtual void text(const char* utf8, qsizetype size) = 0;
    virtual void date(qint64 julianDay) = 0;
    virtual void dateTime(qint64 julianDay, int msecsOfDay) = 0;
    virtual void endRow() = 0;
};
