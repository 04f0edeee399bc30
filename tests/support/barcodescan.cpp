/*
 * Runs two external tools, pdftoppm and zbarimg, which must be installed. page() renders a PDF
 * page to an image and decode() crops that image and reads it, so both have to use the same kDpi.
 */
#include "barcodescan.h"
#include <QProcess>
#include <QTemporaryDir>

namespace BarcodeScan {

QImage page(const QString& pdf, int page)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"),
                                          QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-singlefile"), pdf, out});
    p.waitForFinished(120000);
    // With -singlefile the output gets this exact name, without a page number.
    return QImage(out + QStringLiteral(".pgm"));
}

QStringList decode(const QImage& page, const QRectF& areaMm)
{
    const double px = kDpi / 25.4;
    // 25.4 mm become 400 pixels; partly covered pixels are taken in and the area is clipped to the
    // page.
    const QRect area = QRectF(areaMm.topLeft() * px, areaMm.size() * px).toAlignedRect() & page.rect();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cell.png"));
    page.copy(area).save(file);
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("-q"), QStringLiteral("--raw"),
                                         QStringLiteral("-Sdisable"), QStringLiteral("-Scode128.enable"), file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace BarcodeScan
