/*
 * Builds a window whose whole content comes from one loaded page, m_page. refresh() fetches that
 * page for the picked date, when the window is shown and again whenever the date changes, and
 * showPage() copies it into the read-only boxes, the button captions and the charts. Printing and
 * saving work from m_page and from pictures of the chart views, so they follow what is on screen.
 * The three alert buttons only emit signals.
 */
#include "queries/tform_overview.h"
#include "data/tform_dm.h"
#include "queries/overviewcharts.h"
#include "queries/overviewprint.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QChartView>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLineEdit* figure(QGridLayout* grid, const char* name, const QString& label)
{
    auto* e = Form::field<QLineEdit>(grid, name, label);
    // The boxes only display loaded values; right alignment lines the digits up under each other.
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QChartView* chartView(QWidget* parent, const char* name, const QString& label)
{
    auto* v = new QChartView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setAccessibleName(label);
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumSize(460, 260); // both charts fit a 1024x768 screen below the main window's bars
    return v;
}

// Shows a new chart and lets the old one go: the view does not delete it.
void replaceChart(QChartView* view, QChart* chart)
{
    // The old chart must be fetched first, because after setChart() the view returns the new one.
    // setChart() hands the new chart to the view and leaves the old one to the caller, so it is
    // deleted here once the view no longer uses it. The first call removes the empty chart a
    // QChartView creates for itself.
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

} // namespace

TForm_overview::TForm_overview(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_overview"));
    setWindowTitle(QStringLiteral("经营概况"));

    auto* figures = new QGroupBox(QStringLiteral("当日数据"), this);
    auto* grid = new QGridLayout(figures);
    DateTimePicker1 = Form::field<QDateEdit>(grid, "DateTimePicker1", QStringLiteral("日期"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Set before dateChanged is connected below, so building the window runs no query; the first
    // load is left to formShow().
    DateTimePicker1->setDate(QDate::currentDate());
    Edit_tickets = figure(grid, "Edit_tickets", QStringLiteral("小票数"));
    Edit_lines = figure(grid, "Edit_lines", QStringLiteral("销售笔数"));
    Edit_sold = figure(grid, "Edit_sold", QStringLiteral("销售金额"));
    Edit_returned = figure(grid, "Edit_returned", QStringLiteral("退货金额"));
    Edit_net = figure(grid, "Edit_net", QStringLiteral("净销售额"));

    GroupBox_methods = new QGroupBox(QStringLiteral("支付方式"), this);
    GroupBox_methods->setObjectName(QStringLiteral("GroupBox_methods"));
    GroupBox_methods->setAccessibleName(GroupBox_methods->title());
    // The layout installs itself on the box and stays empty for now. showMethods() gets it back
    // through layout() and casts it, so it must remain a QGridLayout.
    new QGridLayout(GroupBox_methods);

    auto* alerts = new QGroupBox(QStringLiteral("提示"), this);
    auto* alertBox = new QVBoxLayout(alerts);
    Button_expiry = Form::button(alerts, "Button_expiry", QStringLiteral("到期提示"));
    Button_restock = Form::button(alerts, "Button_restock", QStringLiteral("补货提示"));
    Button_vacant = Form::button(alerts, "Button_vacant", QStringLiteral("空铺查询"));
    for (QPushButton* b : {Button_expiry, Button_restock, Button_vacant})
        alertBox->addWidget(b);
    alertBox->addStretch();

    Chart_days = chartView(this, "Chart_days", QStringLiteral("近30天净销售额"));
    Chart_merchants = chartView(this, "Chart_merchants", QStringLiteral("本月商家销售额前十名"));

    BitBtn_print = Form::button(this, "BitBtn_print", QStringLiteral("打  印"));
    BitBtn_save = Form::button(this, "BitBtn_save", QStringLiteral("保存图片"));
    BitBtn_close = Form::button(this, "BitBtn_close", QStringLiteral("退  出"));

    auto* left = new QVBoxLayout;
    left->addWidget(figures);
    left->addWidget(GroupBox_methods);
    left->addWidget(alerts);
    auto* charts = new QVBoxLayout;
    charts->addWidget(Chart_days);
    charts->addWidget(Chart_merchants);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    // The stretch of 1 gives extra width to the charts rather than to the column of figures.
    body->addLayout(charts, 1);
    auto* buttons = Form::buttonRow({BitBtn_print, BitBtn_save, BitBtn_close});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(1000, 760);

    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &TForm_overview::refresh);
    // These three connect signal to signal: a click is passed on and has no effect here unless a
    // caller has connected to it.
    connect(Button_expiry, &QPushButton::clicked, this, &TForm_overview::expiryAlertRequested);
    connect(Button_restock, &QPushButton::clicked, this, &TForm_overview::restockAlertRequested);
    connect(Button_vacant, &QPushButton::clicked, this, &TForm_overview::vacantGridRequested);
    connect(BitBtn_print, &QPushButton::clicked, this, &TForm_overview::print);
    connect(BitBtn_save, &QPushButton::clicked, this, &TForm_overview::saveImage);
    connect(BitBtn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_overview::formShow() { refresh(); }

void TForm_overview::refresh()
{
    // m_page is assigned only when load() returns. If it throws a DbError, guarded() shows the
    // message and returns false, and both m_page and the screen keep the previous page.
    if (!Dialogs::guarded([&] {
        m_page = Overview::load(TForm_DM::instance()->db(), DateTimePicker1->date(), QDate::currentDate());
    }))
        return;
    showPage();
}

void TForm_overview::showPage()
{
    const Overview::DayFigures& f = m_page.figures;
    Edit_tickets->setText(QString::number(f.tickets));
    Edit_lines->setText(QString::number(f.lines));
    Edit_sold->setText(f.sold.text());
    Edit_returned->setText(f.returned.text());
    Edit_net->setText(f.net().text());
    showMethods();
    Form::setCaption(Button_expiry, QStringLiteral("到期提示: %1").arg(m_page.counts.expiring));
    Form::setCaption(Button_restock, QStringLiteral("补货提示: %1").arg(m_page.counts.restock));
    Form::setCaption(Button_vacant, QStringLiteral("空铺查询: %1").arg(m_page.counts.vacant));
    replaceChart(Chart_days, OverviewCharts::days(m_page.days));
    replaceChart(Chart_merchants, OverviewCharts::merchants(m_page.merchants));
}

// The methods may differ from day to day (one no longer offered, one added).
void TForm_overview::showMethods()
{
    auto* grid = static_cast<QGridLayout*>(GroupBox_methods->layout());
    // Deleting a widget also takes it out of the layout, so the rows can be filled again from 0.
    // Only direct children are listed: a box deletes its own inner widgets, and listing those too
    // would delete them twice. The layout is no widget and survives.
    qDeleteAll(GroupBox_methods->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    for (int i = 0; i < m_page.figures.methods.size(); ++i) {
        const Overview::MethodNet& m = m_page.figures.methods[i];
        auto* box = new QLineEdit(m.net.text(), GroupBox_methods);
        // Names count from 1 by position, so the first method is Edit_method1 whatever it is
        // called; the same method can have another number on another day.
        box->setObjectName(QStringLiteral("Edit_method%1").arg(i + 1));
        box->setAccessibleName(m.method);
        box->setReadOnly(true);
        auto* label = new QLabel(m.method, GroupBox_methods);
        label->setBuddy(box);
        grid->addWidget(label, i, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(box, i, 1);
    }
}

QImage TForm_overview::chartsImage()
{
    const QImage days = Chart_days->grab().toImage();
    const QImage merchants = Chart_merchants->grab().toImage();
    // As wide as the wider picture and as high as both together: two pictures of 460 by 260 pixels
    // give 460 by 520, the second drawn from y = 260. A new QImage holds undefined pixels, so the
    // white fill is needed for the strip beside a narrower chart.
    QImage out(std::max(days.width(), merchants.width()), days.height() + merchants.height(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, days);
    p.drawImage(0, days.height(), merchants);
    return out;
}

void TForm_overview::print()
{
    // The two pictures are passed separately here, not joined as in chartsImage().
    OverviewPrint::preview(m_page, {Chart_days->grab().toImage(), Chart_merchants->grab().toImage()}, this);
}

void TForm_overview::saveImage()
{
    // The proposed name carries the day of the loaded page, not the date in the picker, for
    // example 经营概况(2026-03-05).png.
    QString file = Dialogs::get().saveFileName(
        QStringLiteral("保存图片"), QStringLiteral("经营概况(%1).png").arg(m_page.day.toString(QStringLiteral("yyyy-MM-dd"))),
        QStringLiteral("PNG图片 (*.png)"));
    if (file.isEmpty())
        return;
    // The check ignores case, so "a.PNG" stays as it is, while "a.jpg" becomes "a.jpg.png". The
    // format is given explicitly to save(), so it does not depend on the name.
    if (!file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        file += QStringLiteral(".png");
    if (!chartsImage().save(file, "PNG"))
        Dialogs::get().warning(QStringLiteral("保存图片失败!"));
}
