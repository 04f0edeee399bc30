#pragma once
#include <QString>
class QApplication;

// The program's title, the CJK application font and Qt's Chinese
// translations (standard buttons read 确定, 取消, 是, 否).
void applyShopLook(QApplication& app);

// Sets up the look of the program, creates its long-lived windows and runs
// the event loop until the program ends. A `note` is shown once over the
// login window.
int startWindows(QApplication& app, const QString& note = {});
