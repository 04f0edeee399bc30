#pragma once
#include "lists/report.h"
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QSize>
#include <array>

// Reports are laid out in dots of 1/1200 inch: text is measured at that
// resolution, so the widths found when laying pages out are the widths the
// PDF and the printer draw, whatever the device.
namespace ReportUnits {
inline constexpr double Dpi = 1200;
inline double fromMm(double mm) { return mm * Dpi / 25.4; }
inline double fromPt(double pt) { return pt * Dpi / 72; }
inline double toMm(double dots) { return dots * 25.4 / Dpi; }
// Room between a text and the edges of its share of the width.
inline double textPad(bool narrow) { return fromMm(narrow ? 0.4 : 0.8); }
// Pages are whole points, as PDFs and printers take them.
inline QSize pagePoints(const QSizeF& mm) { return QSize(qRound(mm.width() * 72 / 25.4), qRound(mm.height() * 72 / 25.4)); }
} // namespace ReportUnits

// The four text styles of a report, in the CJK font named explicitly (a
// generic family would fall back to a font without Chinese glyphs), sized
// for a device of the given resolution so that they measure the same in
// dots everywhere; `scale` makes them all smaller or larger.
struct ReportFonts {
    ReportFonts(bool narrow, double deviceDpi, double scale = 1);
    const QFont& of(ReportText::Style s) const { return fonts[size_t(s)]; }
    std::array<QFont, 4> fonts;
};

inline const QString ReportFontFamily = QStringLiteral("WenQuanYi Micro Hei");

// Breaks text into lines that fit a width, at word boundaries where it can
// and anywhere else when a word is too long. Positions are in dots.
class TextMeasure {
public:
    explicit TextMeasure(bool narrow, double scale = 1);

    struct Line {
        int start;
        int length;
        double width;
    };
    // Replaces `out` with the lines of `text`; no line for an empty text.
    void wrap(const QString& text, ReportText::Style s, double width, std::vector<Line>& out) const;
    // The width of `text` on one line.
    double width(const QString& text, ReportText::Style s) const { return m_metrics[size_t(s)].horizontalAdvance(text); }
    double lineSpacing(ReportText::Style s) const { return m_metrics[size_t(s)].lineSpacing(); }
    double ascent(ReportText::Style s) const { return m_metrics[size_t(s)].ascent(); }

private:
    QImage m_device;
    ReportFonts m_fonts;
    std::vector<QFontMetricsF> m_metrics;
};
