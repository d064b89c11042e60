/*
 * Reads and writes the kept days in tb_Anniversary and the reminder claims in
 * tb_AnniversaryReminder through the SQLite C API. Each function prepares its statement with
 * prepare, which wraps it in a Statement that finalizes it on leaving scope; it then binds values
 * and steps. Failures copy sqlite3_errmsg into the optional error. add and update share bindEntry,
 * so the column order of both statements must match its indices. claimReminder and releaseReminder
 * key a reminder by entry id and a yyyyMMdd text day.
 */
#include "anniversarystore.h"

#include <QDate>
#include <QVariant>

#include <sqlite3.h>

#include <array>
#include <memory>

namespace
{

// The index is the LeapRule value: writing stores RuleTexts[rule], and reading maps the text back
// by its position.
constexpr std::array<const char *, 3> RuleTexts = {"ordinary", "skip", "both"};

struct Finalize {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Returns false every time so callers can write `ok || fail(...)`. error may be null.
bool fail(sqlite3 *db, QString *error)
{
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
}

Statement prepare(sqlite3 *db, const char *sql, QString *error)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        fail(db, error);
        // Finalizing a null statement is a no-op, so this is harmless when prepare left none.
        sqlite3_finalize(s);
        return nullptr;
    }
    return Statement(s);
}

void bindText(sqlite3_stmt *s, int i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is freed when
    // this function returns.
    sqlite3_bind_text(s, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt *s, int i)
{
    // Passes the byte count, so the text is not cut at an embedded zero. A NULL column gives an
    // empty string.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                             sqlite3_column_bytes(s, i));
}

// Binds the entry's columns from index 1 on, in the order of kColumns.
void bindEntry(sqlite3_stmt *s, const AnniversaryEntry &e)
{
    bindText(s, 1, e.name);
    bindText(s, 2, QString::fromStdString(AnniversaryKindText(e.kind)));
    sqlite3_bind_int(s, 3, e.date.lunar ? 1 : 0);
    sqlite3_bind_int(s, 4, e.date.month);
    sqlite3_bind_int(s, 5, e.date.day);
    sqlite3_bind_int(s, 6, e.date.leap ? 1 : 0);
    // The rule text is a string literal that lives for the whole program, so SQLite need not copy
    // it.
    sqlite3_bind_text(s, 7, RuleTexts[static_cast<size_t>(e.date.rule)], -1, SQLITE_STATIC);
    // A since of 0 is stored as NULL, and list reads NULL back as 0, so the value round-trips.
    if (e.date.since != 0)
        sqlite3_bind_int(s, 8, e.date.since);
    else
        sqlite3_bind_null(s, 8);
    sqlite3_bind_int(s, 9, e.remindDays);
}

bool stepDone(sqlite3 *db, sqlite3_stmt *s, QString *error)
{
    // Any result other than SQLITE_DONE, including a returned row, counts as a failure.
    return sqlite3_step(s) == SQLITE_DONE || fail(db, error);
}

QByteArray dayKey(const QDate &day)
{
    // The key is eight ASCII digits, so the Latin-1 conversion loses nothing and keys sort as
    // dates.
    return day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

} // namespace

namespace AnniversaryStore
{

bool hasTables(sqlite3 *db)
{
    const Statement s =
        prepare(db,
                "select count(*) from sqlite_master where type = 'table' and name in "
                "('tb_Anniversary', 'tb_AnniversaryReminder')",
                nullptr);
    // Both tables must exist. A failed prepare or any count other than 2 gives false.
    return s && sqlite3_step(s.get()) == SQLITE_ROW && sqlite3_column_int(s.get(), 0) == 2;
}

std::optional<QList<AnniversaryEntry>> list(sqlite3 *db, QString *error)
{
    const Statement s = prepare(db,
                                "select ID, Name, Kind, Lunar, Month, Day, LeapMonth, LeapRule, "
                                "SinceYear, RemindDays from tb_Anniversary order by ID",
                                error);
    if (!s) return std::nullopt;
    QList<AnniversaryEntry> out;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        AnniversaryEntry e;
        e.id = sqlite3_column_int64(s.get(), 0);
        e.name = columnText(s.get(), 1);
        e.kind = AnniversaryKindFromText(columnText(s.get(), 2).toStdString())
                     .value_or(AnniversaryKind::Other);
        e.date.lunar = sqlite3_column_int(s.get(), 3) != 0;
        e.date.month = sqlite3_column_int(s.get(), 4);
        e.date.day = sqlite3_column_int(s.get(), 5);
        e.date.leap = sqlite3_column_int(s.get(), 6) != 0;
        const QByteArray rule = columnText(s.get(), 7).toLatin1();
        // An unmatched rule text leaves the rule AnniversaryDate starts with.
        for (size_t i = 0; i < RuleTexts.size(); ++i)
            if (rule == RuleTexts[i]) e.date.rule = static_cast<LeapRule>(i);
        e.date.since = sqlite3_column_int(s.get(), 8); // null reads as 0
        e.remindDays = sqlite3_column_int(s.get(), 9);
        out.append(e);
    }
    // Any step result other than ROW or DONE stops the loop, and the partial list is dropped.
    if (rc != SQLITE_DONE) {
        fail(db, error);
        return std::nullopt;
    }
    return out;
}

std::optional<qint64> add(sqlite3 *db, const AnniversaryEntry &entry, QString *error)
{
    const Statement s = prepare(db,
                                "insert into tb_Anniversary (Name, Kind, Lunar, Month, Day, "
                                "LeapMonth, LeapRule, SinceYear, RemindDays) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                error);
    if (!s) return std::nullopt;
    bindEntry(s.get(), entry);
    if (!stepDone(db, s.get(), error)) return std::nullopt;
    // The ID of the new row, read straight after the insert on this connection.
    return sqlite3_last_insert_rowid(db);
}

bool update(sqlite3 *db, const AnniversaryEntry &entry, QString *error)
{
    const Statement s = prepare(db,
                                "update tb_Anniversary set Name = ?, Kind = ?, Lunar = ?, "
                                "Month = ?, Day = ?, LeapMonth = ?, LeapRule = ?, SinceYear = ?, "
                                "RemindDays = ? where ID = ?",
                                error);
    if (!s) return false;
    bindEntry(s.get(), entry);
    // ID takes index 10, after the nine that bindEntry binds.
    sqlite3_bind_int64(s.get(), 10, entry.id);
    return stepDone(db, s.get(), error);
}

bool remove(sqlite3 *db, qint64 id, QString *error)
{
    const Statement s = prepare(db, "delete from tb_Anniversary where ID = ?", error);
    if (!s) return false;
    sqlite3_bind_int64(s.get(), 1, id);
    return stepDone(db, s.get(), error);
}

std::optional<bool> claimReminder(sqlite3 *db, qint64 id, const QDate &day, qint64 sentAtMs,
                                  QString *error)
{
    const Statement s = prepare(db,
                                "insert or ignore into tb_AnniversaryReminder "
                                "(AnniversaryID, Day, SentAt) values (?, ?, ?)",
                                error);
    if (!s) return std::nullopt;
    const QByteArray key = dayKey(day);
    sqlite3_bind_int64(s.get(), 1, id);
    // SQLITE_STATIC relies on key living until stepping ends, which it does, since both happen
    // within this function.
    sqlite3_bind_text(s.get(), 2, key.constData(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s.get(), 3, sentAtMs);
    if (!stepDone(db, s.get(), error)) return std::nullopt;
    // One changed row means this call inserted the claim. Zero means the insert was ignored
    // because of a conflicting row, which is an existing claim.
    return sqlite3_changes(db) == 1;
}

bool releaseReminder(sqlite3 *db, qint64 id, const QDate &day, QString *error)
{
    const Statement s = prepare(
        db, "delete from tb_AnniversaryReminder where AnniversaryID = ? and Day = ?", error);
    if (!s) return false;
    const QByteArray key = dayKey(day);
    sqlite3_bind_int64(s.get(), 1, id);
    sqlite3_bind_text(s.get(), 2, key.constData(), static_cast<int>(key.size()), SQLITE_STATIC);
    // Deleting a claim that does not exist still succeeds.
    return stepDone(db, s.get(), error);
}

} // namespace AnniversaryStore
