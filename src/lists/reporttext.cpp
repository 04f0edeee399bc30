/*
 * Provides the fonts of a report and breaks its text into lines, measured against a tiny image
 * that stands for a device of the layout resolution. The fonts are built first, then one metrics
 * object per style in the same order, so a style's number serves as the index into both.
 */
#include "lists/reporttext.h"
#include <QTextLayout>

namespace {

QImage measuringDevice()
{
    QImage image(1, 1, QImage::Format_Mono);
    // Images take dots per metre: 1200 / 0.0254 rounds to 47244.
    const int dotsPerMeter = qRound(ReportUnits::Dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

} // namespace

ReportFonts::ReportFonts(bool narrow, double deviceDpi, double sizeScale)
{
    // Body, bold, italic and title sizes of the A4 and the roll-paper frame.
    const double body = (narrow ? 7 : 10) * sizeScale;
    const double title = (narrow ? 8 : 14) * sizeScale;
    // Enlarges the point size for coarser devices: at 96 dpi the factor is 12.5, so 10 points
    // become 125, which is about 167 dots there, as 10 points are at 1200 dpi.
    const double scale = ReportUnits::Dpi / deviceDpi;
    for (QFont& f : fonts) {
        f = QFont(ReportFontFamily);
        f.setPointSizeF(body * scale);
        // Hinting could fit glyphs to the device's pixels and make widths differ between devices.
        f.setHintingPreference(QFont::PreferNoHinting);
    }
    fonts[size_t(ReportText::Style::Bold)].setBold(true);
    fonts[size_t(ReportText::Style::Italic)].setItalic(true);
    fonts[size_t(ReportText::Style::Title)].setBold(true);
    fonts[size_t(ReportText::Style::Title)].setPointSizeF(title * scale);
}

TextMeasure::TextMeasure(bool narrow, double scale)
    : m_device(measuringDevice()), m_fonts(narrow, ReportUnits::Dpi, scale)
{
    for (const QFont& f : m_fonts.fonts)
        m_metrics.emplace_back(f, &m_device);
}

void TextMeasure::wrap(const QString& text, ReportText::Style s, double width, std::vector<Line>& out) const
{
    out.clear();
    if (text.isEmpty())
        return;
    // Most cells fit on one line: one measurement, no text layout.
    const bool breaks = text.contains(QLatin1Char('\n'));
    if (!breaks) {
        const double w = m_metrics[size_t(s)].horizontalAdvance(text);
        if (w <= width) {
            out.push_back({0, int(text.size()), w});
            return;
        }
    }
    QString t = text;
    // One character replaces one character, so the starts and lengths below also fit the original
    // text.
    if (breaks)
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(t, m_fonts.of(s), &m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set first; it decides where the line ends and so what the next
        // statement reads.
        line.setLineWidth(width);
        out.push_back({line.textStart(), line.textLength(), line.naturalTextWidth()});
    }
    layout.endLayout();
}
