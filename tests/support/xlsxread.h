#pragma once
#include <QJsonArray>
#include <QString>

// Reads an .xlsx file back with Debian's python3 and openpyxl: one array per
// sheet, each an array of rows of cells (number, string or null; a formula
// cell as {"formula": text}). Fails the running test when it cannot be read.
QJsonArray readXlsx(const QString& path);
