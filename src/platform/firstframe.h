#pragma once

#include <functional>

class QWidget;

// Work that the first frame does not need runs once the window's first paint is on the screen:
// the window comes up before it. A window that is not painted in time (hidden, minimised, a
// test that never shows it) gets the work after fallbackMs all the same. The work runs once, on
// the UI thread, and not at all if the window goes first.
namespace FirstFrame
{
void then(QWidget *window, std::function<void()> work, int fallbackMs = 1000);
}
