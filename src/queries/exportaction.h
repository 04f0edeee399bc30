#pragma once
#include <QString>

class Dataset;
class QWidget;

// The export as a window runs it: the hourglass while it works, and a
// progress dialog with Cancel when it takes a while; the window keeps
// repainting meanwhile. `proposed` is the file name offered (Xlsx::proposedName).
// True when a file was written.
bool exportWithProgress(const Dataset& data, const QString& proposed, QWidget* parent);
