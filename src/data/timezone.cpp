/*
 * Sets TZ for this process unless it already has a value.
 */
#include "data/timezone.h"
#include <QByteArray>

void pinLocalTimeZone()
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}
