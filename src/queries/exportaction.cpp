#include "queries/exportaction.h"
#include "data/dataset.h"
#include "data/xlsxexport.h"
#include "ui/dialogs.h"
#include <QApplication>
#include <QProgressDialog>

namespace {
// The hourglass for a scope, restored on every way out.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
} // namespace

bool exportWithProgress(const Dataset& data, const QString& proposed, QWidget* parent)
{
    // Made at the first row written, after the save dialog: a progress dialog
    // shows itself once its minimum duration has passed, and one made before
    // would come up over the save dialog and, being modal, block it.
    std::unique_ptr<QProgressDialog> progress;
    std::unique_ptr<WaitCursor> wait;
    const auto step = [&](int done, int) {
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导出到excel..."), QStringLiteral("取消"), 0,
                                                         qMax(1, data.rowCount()), parent);
            progress->setWindowTitle(QStringLiteral("导出到excel"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(500); // short exports show no dialog
            progress->setAutoReset(false);
            progress->setAutoClose(false);
            wait = std::make_unique<WaitCursor>();
        }
        progress->setValue(done); // also lets the window repaint and Cancel be pressed
        return !progress->wasCanceled();
    };
    return Xlsx::exportDataset(data, proposed, Dialogs::get(), step);
}
