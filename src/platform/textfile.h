#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The small settings and export files: written in UTF-8 with CR LF line ends, read whole. Bytes
// that are not valid UTF-8 are read as GB18030, so files carried over from a Windows
// installation (GBK) still read.
namespace TextFile
{

// Lines without their line ends; a last line end adds no empty line. nullopt when the file
// cannot be read (missing, a folder, a FIFO or other non-regular file, no permission).
std::optional<QStringList> readLines(const QString &path);

// Writes every line followed by CR LF, in one operation through a temporary file so that a
// crash never leaves half a file. The data is flushed and synced before the old file is
// replaced; on any failure (a full disk included) the old file stays as it was and the result
// is false.
bool writeLines(const QString &path, const QStringList &lines);

// Text from a file, cut for a message: at most limit characters, the cut marked with "…". A
// settings file may hold one line of megabytes, which a message box would take minutes to lay
// out.
QString excerpt(const QString &text, qsizetype limit = 80);

// Text as stored: UTF-8, or GB18030 when the bytes are not valid UTF-8.
QString decode(const QByteArray &bytes);

} // namespace TextFile
