#pragma once
#include "queries/labels.h"
#include "lists/report.h"
#include <functional>

class Dataset;

// Sheets of goods labels, printed like any report through ReportOutput.
namespace Labels {

struct Label {
    QString name;
    QString price;  // as printed ("15.00")
    QString number; // encoded in the barcode and printed under it
};

// `count` labels of one size and path on A4 sheets; the index-th label is
// asked of `label` only when its page is drawn.
Report sheet(Size size, Path path, int count, std::function<Label(int)> label);

// One label per row of the dataset (id, name, price), in the order it shows
// its rows. The dataset must not change while the Report is used.
Report queryResultSheet(const Dataset& data, Size size);

// `copies` labels alike.
Report copiesSheet(const Label& label, int copies, Size size);

} // namespace Labels
