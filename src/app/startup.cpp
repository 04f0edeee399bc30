#include "app/startup.h"
#include "data/tform_dm.h"
#include <QApplication>

int startWindows(QApplication& app)
{
    TForm_DM dm;
    Q_UNUSED(dm);
    return 0;
    Q_UNUSED(app);
}
