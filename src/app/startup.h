#pragma once
class QApplication;

// Sets up the look of the program, creates its long-lived windows and runs
// the event loop until the program ends.
int startWindows(QApplication& app);
