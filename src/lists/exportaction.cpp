#include "lists/exportaction.h"
#include "data/dataset.h"
#include "lists/xlsxexport.h"
#include "ui/dialogs.h"
#include <QApplication>
#include <QDir>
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

namespace Xlsx {

bool exportDataset(const Dataset& data, const QString& proposed, Dialogs& dialogs, const Progress& progress,
                   const Limits& limits, const Columns& columns)
{
    const QString chosen = dialogs.saveFileName(QStringLiteral("导出到excel"), proposed + QStringLiteral(".xlsx"),
                                                QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (chosen.isEmpty())
        return false;
    const QString path = withXlsxSuffix(chosen);
    const Result r = write(data, path, progress, limits, columns);
    if (r.cancelled)
        return false;
    if (!r.written) {
        dialogs.warning(QStringLiteral("导出失败：文件“%1”无法写入（%2）。").arg(QDir::toNativeSeparators(path), r.error));
        return false;
    }
    if (r.cutCells > 0)
        dialogs.info(QStringLiteral("导出完成。有%1个单元格的文字超过%2个字符，已截断。").arg(r.cutCells).arg(limits.cellChars));
    return true;
}

} // namespace Xlsx

bool exportWithProgress(const Dataset& data, const QString& proposed, QWidget* parent, const Xlsx::Columns& columns)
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
    return Xlsx::exportDataset(data, proposed, Dialogs::get(), step, {}, columns);
}
