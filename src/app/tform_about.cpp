/*
 * Lays out a fixed-size window with a title, a notice and one closing button over a gradient drawn
 * in paintEvent().
 */
#include "app/tform_about.h"
#include "data/session.h"
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TForm_about::TForm_about(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm_about"));
    setWindowTitle(QStringLiteral("关于软件"));
    setFixedSize(420, 300);

    auto* title = new QLabel(QStringLiteral("Tessella"), this);
    QFont big = title->font();
    big.setPointSize(30);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    // The version comes from TessellaVersion, so this text needs no edit when it changes.
    auto* notice = new QLabel(QStringLiteral("寄卖格子铺管理系统  版本 %1\n"
                                             "铺位出租、商家结算、前台收银、库存与查询\n"
                                             "本软件受著作权法保护，未经许可不得复制或传播。")
                                  .arg(QString::fromLatin1(TessellaVersion)),
                              this);
    notice->setObjectName(QStringLiteral("Label_notice"));
    notice->setAlignment(Qt::AlignCenter);
    // Transparent labels let the gradient show through; the white text relies on its blues.
    for (QLabel* l : {title, notice})
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* box = new QVBoxLayout(this);
    // Equal stretches above and below keep both labels in the middle of the space left over the
    // button.
    box->addStretch(1);
    box->addWidget(title);
    box->addWidget(notice);
    box->addStretch(1);
    box->addWidget(ok, 0, Qt::AlignRight);
}

void TForm_about::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Runs from dark blue at the top to a lighter one at the bottom, measured on the current
    // rectangle, which is filled whole at each paint.
    QLinearGradient g(rect().topLeft(), rect().bottomLeft());
    g.setColorAt(0, QColor(0x2b, 0x4c, 0x7e));
    g.setColorAt(1, QColor(0x56, 0x7e, 0xb9));
    p.fillRect(rect(), g);
}
