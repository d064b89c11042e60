#pragma once

#include <QString>

class QFile;

// Opening a path the program reads (settings, pictures) that may name a FIFO, a device or a
// socket: a plain open() of a FIFO blocks until some writer appears, which froze the window.
namespace RegularFile
{

// Opens path read-only into file only when it is a regular file (after following links); the
// check and the open are one step, so the path cannot be swapped between them. False for
// anything else, and for a file that cannot be opened.
bool openForReading(QFile &file, const QString &path);

// True when path names a regular file (after following links), without opening it.
bool isRegular(const QString &path);

} // namespace RegularFile
