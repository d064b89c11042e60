#pragma once

#include <QString>

class QSqlError;
class QSqlQuery;

#include <optional>

// Read-only connections to a notes database that exists: for search (a connection of its own
// keeps a long scan off the connection that saves), kqnotes, and backups. They never create
// the file and never write to it; in WAL mode they read while another connection writes.
namespace NotesConnection
{

// Adds and opens connection `name` on `path`, and reads the notes table once, so that a file
// that is not a notes database fails here. The error text, nullopt on success. On failure the
// connection is removed again.
std::optional<QString> openReadOnly(const QString &name, const QString &path);
void close(const QString &name);

// SQLite's own words for a failure where it gave any (they name the cause), Qt's otherwise.
QString errorText(const QSqlError &error);
QString errorText(const QSqlQuery &query);

} // namespace NotesConnection
