/*
 * Runs an inline Python script that prints the workbook as JSON, then parses its standard output
 * into the returned array.
 */
#include "support/xlsxread.h"
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace {
const char* kScript = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in book.worksheets:
    rows = []
    for row in ws.iter_rows():
        rows.append([{"formula": c.value} if c.data_type == "f" else c.value for c in row])
    out.append(rows)
sys.stdout.write(json.dumps(out, ensure_ascii=False))
)";
}

QJsonArray readXlsx(const QString& path)
{
    QProcess p;
    // Debian's interpreter: the one python3-openpyxl installs into.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    p.waitForFinished(60000);
    if (p.exitCode() != 0) {
        // qFail() records the failure, with Python's error text, but doesn't leave the function,
        // so an empty array goes back to the caller.
        QTest::qFail(qPrintable(QString::fromUtf8(p.readAllStandardError())), __FILE__, __LINE__);
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}
