#pragma once
#include <QMarginsF>
#include <QSizeF>
#include <QString>

// A page of roll paper in millimetres, for the receipt and the narrow stock
// list. `error` names the setting that makes no page; then nothing is printed.
struct NarrowPage {
    QSizeF size;
    QMarginsF margins; // left, top, right, bottom
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Section "Prn" of printerset.ini in the program's folder: the receipt
// printer, the roll paper, the shop's name and telephone. The one place that
// reads it for the receipt, the stock list and the daily mail. Values are
// kept as typed, unchecked; narrowPage() reads the paper values as numbers.
struct PrinterSettings {
    QString printer; // receipt printer as listed; empty: the default printer
    QString width, top, bottom, left, right;
    QString corp, tel;

    static QString file();
    static PrinterSettings read();
    // Writes the eight keys; "automan" and any other key stay as they are.
    bool write() const;

    // The paper for `lines` printed lines at `mmPerLine` millimetres each (4
    // for receipts, 3.8 for the stock list): width and margins as set when
    // all five are given, otherwise 58 mm without margins; the length is the
    // margins plus lines x mmPerLine + 20. A layout may need a longer page.
    NarrowPage narrowPage(int lines, double mmPerLine) const;
    bool paperGiven() const;

    // Receipt mode ("automan"): automatic unless it reads "man".
    static bool printsAutomatically();
    static bool setPrintsAutomatically(bool automatic);
};
