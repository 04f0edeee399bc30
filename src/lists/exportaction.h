#pragma once
#include "lists/xlsxexport.h"
#include <QString>

class Dataset;
class Dialogs;
class QWidget;

namespace Xlsx {

// The whole export: the save dialog, the file and the messages. True when a
// file was written. `columns`: as the window shows them (else every column
// of the dataset under its name).
bool exportDataset(const Dataset& data, const QString& proposed, Dialogs& dialogs, const Progress& progress = {},
                   const Limits& limits = {}, const Columns& columns = {});

} // namespace Xlsx

// The export as a window runs it: the hourglass while it works, and a
// progress dialog with Cancel when it takes a while; the window keeps
// repainting meanwhile. `proposed` is the file name offered (Xlsx::proposedName).
// True when a file was written.
bool exportWithProgress(const Dataset& data, const QString& proposed, QWidget* parent,
                        const Xlsx::Columns& columns = {});
