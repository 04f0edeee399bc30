#pragma once
#include "data/rowsink.h"

// The engine's own stepping through a result: reads every value and keeps
// nothing but a count of their bytes (a number, date or moment 8 bytes, a
// text its UTF-8 bytes, an empty cell 1 byte) and a sum, so nothing is
// optimised away. What a shown result is measured against.
struct BareStepping : RowSink {
    qint64 rows = 0, bytes = 0;
    double sum = 0;
    void start(const QStringList&) override {}
    void null() override { bytes += 1; }
    void integer(qint64 v) override { sum += double(v); bytes += 8; }
    void real(double v) override { sum += v; bytes += 8; }
    void text(const char* p, qsizetype n) override { sum += n ? p[0] : 0; bytes += n; }
    void date(qint64 jd) override { sum += double(jd); bytes += 8; }
    void dateTime(qint64 jd, int ms) override { sum += double(jd + ms); bytes += 8; }
    void endRow() override { ++rows; }
};
