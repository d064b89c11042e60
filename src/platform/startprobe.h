#pragma once

class QWidget;

// For the start benchmark (bench/startbench): with KQ_START_PROBE=1 in the environment, the
// program writes "shown" on stdout once its first window has been painted, and exits. Without
// the variable this does nothing.
// With KQ_START_LOG=1 the steps of the start are written to stderr with the milliseconds since
// the process began and the UI thread's processor time, to see where a start goes.
namespace StartProbe
{
void watch(QWidget *window);
void mark(const char *step);
} // namespace StartProbe
