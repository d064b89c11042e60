#pragma once

#include "anniversary.h"

#include <QList>
#include <QString>

#include <optional>

struct sqlite3;
class QDate;

// One kept day: what tb_Anniversary holds.
struct AnniversaryEntry {
    qint64 id = 0;
    QString name;
    AnniversaryKind kind = AnniversaryKind::Birthday;
    AnniversaryDate date;
    int remindDays = 1; // 0: no reminder
    friend bool operator==(const AnniversaryEntry &, const AnniversaryEntry &) = default;
};

// All SQL of the kept days, on the notes database's SQLite handle. Each call is one statement
// or one transaction; errors come back as SQLite's own words.
namespace AnniversaryStore
{

// Whether the database has reached the schema step with the tables.
bool hasTables(sqlite3 *db);

std::optional<QList<AnniversaryEntry>> list(sqlite3 *db, QString *error);
// The new entry's id.
std::optional<qint64> add(sqlite3 *db, const AnniversaryEntry &entry, QString *error);
bool update(sqlite3 *db, const AnniversaryEntry &entry, QString *error);
// Also forgets the reminders sent for it.
bool remove(sqlite3 *db, qint64 id, QString *error);

// Records that the reminder of the entry's day is being sent. True when this call recorded
// it, false when it was recorded before (by this or another program).
std::optional<bool> claimReminder(sqlite3 *db, qint64 id, const QDate &day, qint64 sentAtMs,
                                  QString *error);
// Takes a claim back after the reminder could not be shown, so that a later check retries.
bool releaseReminder(sqlite3 *db, qint64 id, const QDate &day, QString *error);

} // namespace AnniversaryStore
