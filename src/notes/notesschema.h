#pragma once

#include "noteserror.h"

#include <QList>
#include <QString>

struct sqlite3;

// Versions of the notes database. The schema script (data/schema.sql, compiled in) holds the
// original table followed by one "-- version N" section per step; a database records the step
// it has reached in PRAGMA user_version, 0 being the original table alone.
class TNotesSchema
{
public:
    struct Step {
        int version = 0;
        QString sql; // the whole step, run as one script
    };
    // The script cut at its "-- version N" lines, version 0 first.
    static QList<Step> parse(const QString &script);
    static const QString &builtInScript();
    static int currentVersion();

    // Makes every object of the script in an empty database, in one transaction, and records
    // the last version. Used by the build to make the shipped database.
    static NotesError create(sqlite3 *db, const QString &script);

    struct MigrationResult {
        int from = 0;
        int reached = 0;
        NotesError error; // why the step after `reached` did not run
    };
    // Brings the database up to the built-in version, one step per transaction. A step that
    // fails (read-only file or folder, a busy database, a clash with an object made by another
    // tool) is rolled back whole and leaves the database at the version before it; later steps
    // are not tried. A database newer than this program is left alone.
    static MigrationResult migrate(sqlite3 *db);

    static int version(sqlite3 *db);
    // Whether the full-text index and the version table exist and are kept by this version.
    static bool hasSearchIndex(sqlite3 *db);
    static bool hasVersionTable(sqlite3 *db);
    // Whether written notes are listed as stale for the index (TNoteIndex).
    static bool hasStaleList(sqlite3 *db);
    // Whether the database carries its identity (tb_Identity).
    static bool hasIdentity(sqlite3 *db);
};
