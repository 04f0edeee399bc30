#pragma once
#include <QObject>
#include <functional>

class QWidget;

// Runs an action when Enter or Return is pressed in a widget and swallows the
// key, so a dialog's default button never sees it as well.
void onEnter(QWidget* w, std::function<void()> action);
