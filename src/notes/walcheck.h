#pragma once

#include <QString>

#include <optional>

// A write-ahead log left beside the notes database (after the program was killed) is replayed
// into whatever file SQLite opens under that name. Checked before the database is opened.
namespace WalCheck
{

// The identity token in the database file itself, without its log: nullopt when the file has
// no identity table (a version before identities) or cannot be read that way.
std::optional<QString> tokenInFile(const QString &databasePath);

// Why the log beside the database cannot belong to it, empty when it can or when SQLite would
// replay nothing from it. Reads only.
QString foreignLogReason(const QString &databasePath);

// Renames a foreign log to "<database>-wal.orphan-<yyyyMMdd-hhmmss>" (its index file likewise),
// so that it is kept but never replayed. Returns the new file name, empty when nothing was
// moved; error receives why a rename failed.
QString setAsideForeignLog(const QString &databasePath, QString *error = nullptr);

} // namespace WalCheck
