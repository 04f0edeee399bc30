#pragma once
#include <QVariant>

// How a value is stored and bound, the same on both engines: an empty value
// and an invalid date or moment are NULL.
enum class ValueKind { Null, Integer, Real, Text, Date, DateTime };

inline ValueKind valueKind(const QVariant& v)
{
    if (v.isNull())
        return ValueKind::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Bool:
        return ValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Real;
    case QMetaType::QDate:
        return v.toDate().isValid() ? ValueKind::Date : ValueKind::Null;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.date().isValid() && dt.time().isValid() ? ValueKind::DateTime : ValueKind::Null;
    }
    default:
        return ValueKind::Text;
    }
}
