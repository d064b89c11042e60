#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// Versions of the notes database. The schema script (data/schema.sql, compiled in) holds the
// original table followed by one "-- version N" section per step; a database records the step
// it has reached in PRAGMA user_version, 0 being the original table alone.
class TNotesSchema
{
public:
    struct Step {
        int version = 0;
        QStringList statements;
    };
    // The script cut into steps, version 0 first. Statements end with ';' at a line end, a
    // trigger with a line "end;"; comment lines are dropped.
    static QList<Step> parse(const QString &script);
    static const QString &builtInScript();
    static int currentVersion();

    // Makes every object of the script in an empty database, in one transaction, and records
    // the last version. Used by the build to make the shipped database.
    static std::optional<QString> create(QSqlDatabase &db, const QString &script);

    struct MigrationResult {
        int from = 0;
        int reached = 0;
        QString error; // why the step after `reached` did not run; empty when none failed
    };
    // Brings the database up to the built-in version, one step per transaction, then
    // re-indexes the notes written since the last start (TNoteIndex), without an error when
    // that cannot be done. A step that
    // fails (read-only file or folder, a busy database, a clash with an object made by another
    // tool) is rolled back whole and leaves the database at the version before it; later steps
    // are not tried. A database newer than this program is left alone.
    static MigrationResult migrate(QSqlDatabase &db);

    static int version(const QSqlDatabase &db);
    // Whether the full-text index and the version table exist and are kept by this version.
    static bool hasSearchIndex(const QSqlDatabase &db);
    static bool hasVersionTable(const QSqlDatabase &db);
    // Whether written notes are listed as stale for the index (TNoteIndex).
    static bool hasStaleList(const QSqlDatabase &db);
};
