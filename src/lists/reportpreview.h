#pragma once
#include <QAbstractScrollArea>
#include "ui/shopwindow.h"

class Report;
class QLabel;

// The pages of a report, one below the other. Only the pages in view are
// drawn, each time they come into view, so a report of thousands of pages
// opens at once and holds no picture of any page.
class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    ReportPageView(const Report& report, QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void fitWidth();
    int currentPage() const;
    void showPage(int page);
    // Pages drawn since the view was made (tests: only those in view).
    int paintedPages() const { return m_painted; }

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF pageSize() const; // pixels at the current zoom
    double pitch() const;    // page height and the gap below it
    void updateRange();

    const Report& m_report;
    double m_zoom = 1;
    int m_painted = 0;
};

// The modal preview of a report: page view, zoom, navigation, printing on a
// chosen printer and "保存为PDF". Closing it prints nothing. Shared by every
// list window, it opens as they do: within the screen, below the main
// window's menu and tool bars.
class ReportPreview : public ShopWindow {
    Q_OBJECT
public:
    ReportPreview(const Report& report, QWidget* parent = nullptr);

    int pageCount() const;
    ReportPageView* view() const { return m_view; }

private:
    void printReport();
    void savePdf();
    void showPosition();

    const Report& m_report;
    ReportPageView* m_view;
    QLabel* m_position;
};
