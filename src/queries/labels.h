#pragma once
#include <QPointF>
#include <QString>
#include <optional>

// Where the goods labels go on an A4 sheet: the sizes, how many per row, the
// offsets inside a label, and the copies box check. All lengths in millimetres.
namespace Labels {

enum class Size { Standard, Small, Large };      // "标准规格", "小规格", "大规格"
enum class Path { QueryResult, Copies };         // "打印查询结果", "打印选中纪录"

constexpr double kPageWidthMm = 210, kPageHeightMm = 297, kMarginMm = 10, kRowMm = 55;
constexpr int kMaxCopies = 9999;

struct Geometry {
    int perRow;
    double pitchMm;      // horizontal distance between labels of a row
    QPointF nameMm;      // offsets inside the label cell
    QPointF priceMm;
    QPointF barcodeMm;
    double barHeightMm;
    double moduleScale;  // 1.0: the standard barcode's bar widths
    double fontPt;       // name and price
};

Geometry geometry(Size size, Path path);

// Rows of labels that fit between the top and bottom margins.
int rowsPerPage();

struct Place {
    int page;
    int row;    // on its page
    int column;
    QPointF topLeftMm; // of the label cell on its page
};

// The place of the index-th label (0-based), filled left to right, then
// top to bottom, a new page when a page is full.
Place place(int index, Size size, Path path);

// The copies box: a whole number from 1 to 9,999 once blanks are removed;
// nothing otherwise ("非法的打印份数!").
std::optional<int> parseCopies(const QString& text);

// A price as the label prints it: two decimals (15 -> "15.00", 3.456 -> "3.46").
QString priceText(double price);

} // namespace Labels
