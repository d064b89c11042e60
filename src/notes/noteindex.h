#pragma once

#include "noteserror.h"
#include "notessql.h"

#include <QStringList>

struct sqlite3;

// Keeps the full-text index (tb_NewKQ_fts) in step with the notes at a distance. Every write of
// a note's plain text marks the note stale (tb_NoteStale, by triggers, in the writer's
// transaction) with the text its index row was made from; search reads stale notes whole.
// catchUp() re-indexes stale notes. The object keeps its statements prepared, so that a save
// that finds nothing to do costs one small query; it must not outlive the connection.
class TNoteIndex
{
public:
    // Whether the database marks written notes stale (schema version 3 and later).
    static bool keptLazily(sqlite3 *db);

    explicit TNoteIndex(sqlite3 *db) : m_db(db) {}

    // Re-indexes up to `limit` stale notes (all when negative), leaving out the rows of
    // `busyKeys` (the days being typed into, which would be stale again at the next
    // keystroke). Runs in the caller's transaction under a savepoint of its own: on failure no
    // note is changed. `done` counts the notes re-indexed.
    NotesError catchUp(int limit, const QStringList &busyKeys = {}, int *done = nullptr);

private:
    sqlite3 *m_db;
    enum Statement { Count, Remove, Add, Unmark, Statements };
    SqlStatement m_queries[Statements];
    SqlStatement *query(Statement which, NotesError &error);
    NotesError run(Statement which, const QString &busy, int limit, int *count);
};
