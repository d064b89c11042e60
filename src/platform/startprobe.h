#pragma once

class QWidget;

// For the start benchmark (bench/startbench): with KQ_START_PROBE=1 in the environment, the
// program writes "shown" on stdout once its first window has been painted, and exits. Without
// the variable this does nothing.
namespace StartProbe
{
void watch(QWidget *window);
}
