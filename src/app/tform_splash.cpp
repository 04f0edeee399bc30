/*
 * Draws a frameless start-up picture and closes it by timer. The constructor lays out the labels
 * and starts a repeating timer; each showing refreshes the version text, and painting fills in
 * everything behind the labels.
 */
#include "app/tform_splash.h"
#include "data/session.h"
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

TForm_splash::TForm_splash(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TForm_splash"));
    setFixedSize(480, 280);

    auto* title = new QLabel(QStringLiteral("Tessella"), this);
    title->setObjectName(QStringLiteral("Label_title"));
    QFont big = title->font();
    big.setPointSize(36);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    auto* subtitle = new QLabel(QStringLiteral("寄卖格子铺管理系统"), this);
    QFont sub = subtitle->font();
    sub.setPointSize(14);
    subtitle->setFont(sub);
    subtitle->setAlignment(Qt::AlignCenter);

    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("Label_version"));
    m_version->setAlignment(Qt::AlignRight);

    auto* starting = new QLabel(QStringLiteral("正在启动系统,连接数据库......."), this);
    starting->setObjectName(QStringLiteral("Label_starting"));

    // The transparent background lets the gradient and tiles from paintEvent show through the
    // labels.
    for (QLabel* l : {title, subtitle, m_version, starting})
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(24, 24, 24, 16);
    box->addStretch(1);
    box->addWidget(title);
    box->addWidget(subtitle);
    box->addStretch(1);
    box->addWidget(m_version);
    box->addWidget(starting);

    m_timer = new QTimer(this);
    m_timer->setInterval(4000);
    // The timer keeps ticking while the window is hidden, and accept() on a hidden dialog would
    // still set its result and emit its signals, hence the check.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (isVisible())
            accept();
    });
    m_timer->start();
}

void TForm_splash::showEvent(QShowEvent* e)
{
    m_version->setText(QStringLiteral("版本:") + QString::fromLatin1(TessellaVersion)
                       + QStringLiteral("  本软件仅供授权商铺使用"));
    QDialog::showEvent(e);
}

void TForm_splash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x1f, 0x5f, 0x8b));
    g.setColorAt(1, QColor(0x3f, 0xa7, 0x8f));
    p.fillRect(rect(), g);
    // Small tiles: the shop's grids.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 28));
    // Cells are 40 pixels wide, each tile 32 with a margin of 4 on every side. At 480 x 280 that
    // is 12 columns by 7 rows; a cell is drawn when column plus row divides by 3, so column 1, row
    // 2 is drawn and column 1, row 1 is not, which gives diagonal bands.
    for (int x = 0; x < width(); x += 40)
        for (int y = 0; y < height(); y += 40)
            if ((x / 40 + y / 40) % 3 == 0)
                p.drawRect(x + 4, y + 4, 32, 32);
    p.setPen(QPen(QColor(0x10, 0x30, 0x48), 2));
    p.setBrush(Qt::NoBrush);
    // Inset by one pixel so that the two-pixel pen stays inside the window.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
