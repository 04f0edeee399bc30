#include "ui/shopwindow.h"
#include <QShowEvent>

void ShopWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        formShow();
}
