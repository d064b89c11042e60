/*
 * Reads notes from the tb_NewKQ table through the SQLite C API, where each row is keyed by an
 * eight-digit day string. openReadOnly checks that a file is a notes database before handing out
 * its handle. read, years and span then each run one prepared statement on that handle, held in a
 * Statement so it is finalised on every return, and close releases the handle. Dates become keys
 * through keyOf when bound, and keys become dates through dateOfKey, so a key that is not a real
 * date is skipped rather than failing the whole read.
 */
#include "pagenotes.h"

#include <sqlite3.h>

namespace PageNotes
{
namespace
{

// SQLite's last message for the handle, or a fixed text when no handle is open.
QString errorOf(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("笔记数据库没有打开");
}

// Eight digits, so 2026-12-09 becomes "20261209". Such keys compare as text in the same order as
// their dates, which the between ranges below rely on.
QByteArray keyOf(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

// Anything other than exactly eight bytes, or eight bytes that make no calendar date such as
// "20261399", gives an invalid QDate that callers skip.
QDate dateOfKey(const unsigned char *text, int bytes)
{
    if (!text || bytes != 8) return {};
    return QDate::fromString(QString::fromLatin1(reinterpret_cast<const char *>(text), 8),
                             QStringLiteral("yyyyMMdd"));
}

// A statement finalised on every way out.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    // Finalising a null statement does nothing, so a failed prepare needs no special case.
    ~Statement() { sqlite3_finalize(stmt); }
};

} // namespace

// An empty string counts as blank.
bool isBlank(const QString &text)
{
    for (const QChar c : text)
        if (!c.isSpace()) return false;
    return true;
}

Read read(sqlite3 *db, const QDate &from, const QDate &to)
{
    Read result;
    Statement s;
    // The first row of a key is the one the week reads and writes; later rows are ignored.
    const char *sql = "select YearMonthStr, Content, ContentBak from tb_NewKQ "
                      "where YearMonthStr between ?1 and ?2 order by YearMonthStr, ID";
    if (sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr) != SQLITE_OK) {
        result.error = errorOf(db);
        return result;
    }
    const QByteArray first = keyOf(from), last = keyOf(to);
    sqlite3_bind_text(s.stmt, 1, first.constData(), int(first.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s.stmt, 2, last.constData(), int(last.size()), SQLITE_TRANSIENT);
    // Rows come sorted by key, then by ID, so comparing with the last kept day keeps only the
    // first row of each key.
    QDate previous;
    int step;
    while ((step = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const QDate day =
            dateOfKey(sqlite3_column_text(s.stmt, 0), sqlite3_column_bytes(s.stmt, 0));
        if (!day.isValid() || day == previous) continue;
        previous = day;
        Note note;
        note.day = day;
        // The blob pointer is fetched before its byte count; a NULL column gives an empty array.
        const void *blob = sqlite3_column_blob(s.stmt, 1);
        note.content = QByteArray(static_cast<const char *>(blob), sqlite3_column_bytes(s.stmt, 1));
        const auto *plain = reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 2));
        note.plain = QString::fromUtf8(plain, sqlite3_column_bytes(s.stmt, 2));
        // A row with RTF but no plain text (written by another tool) still counts; the caller
        // decides from the document it makes.
        if (isBlank(note.plain) && note.content.isEmpty()) continue;
        result.notes.append(std::move(note));
    }
    // A step that ends in anything other than SQLITE_DONE drops what was already read, so the
    // caller gets either all the notes or an error.
    if (step != SQLITE_DONE) {
        result.error = errorOf(db);
        result.notes.clear();
    }
    return result;
}

std::optional<QList<int>> years(sqlite3 *db, const QDate &from, const QDate &to, QString *error)
{
    Statement s;
    const char *sql = "select distinct substr(YearMonthStr, 1, 4) from tb_NewKQ "
                      "where YearMonthStr between ?1 and ?2 order by 1";
    if (sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr) != SQLITE_OK) {
        if (error) *error = errorOf(db);
        return std::nullopt;
    }
    const QByteArray first = keyOf(from), last = keyOf(to);
    sqlite3_bind_text(s.stmt, 1, first.constData(), int(first.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s.stmt, 2, last.constData(), int(last.size()), SQLITE_TRANSIENT);
    QList<int> found;
    int step;
    while ((step = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        bool ok = false;
        const int year =
            QString::fromLatin1(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 0)))
                .toInt(&ok);
        // A key inside the text range can still begin with something that is no year in range;
        // such rows are dropped.
        if (ok && year >= from.year() && year <= to.year()) found.append(year);
    }
    if (step != SQLITE_DONE) {
        if (error) *error = errorOf(db);
        return std::nullopt;
    }
    return found;
}

std::optional<std::pair<QDate, QDate>> span(sqlite3 *db, QString *error)
{
    Statement s;
    // Keys of eight digits sort as dates; the bounds are checked as dates below.
    const char *sql = "select min(YearMonthStr), max(YearMonthStr) from tb_NewKQ "
                      "where length(YearMonthStr) = 8 and YearMonthStr not glob '*[^0-9]*'";
    if (sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(s.stmt) != SQLITE_ROW) {
        if (error) *error = errorOf(db);
        return std::nullopt;
    }
    // Cleared so that a nullopt from here on, meaning an empty notebook, reaches the caller with
    // no error text.
    if (error) error->clear();
    QDate first = dateOfKey(sqlite3_column_text(s.stmt, 0), sqlite3_column_bytes(s.stmt, 0));
    QDate last = dateOfKey(sqlite3_column_text(s.stmt, 1), sqlite3_column_bytes(s.stmt, 1));
    // A digit key that is no date ("20261399") at an end: the widest range of valid dates.
    if (sqlite3_column_type(s.stmt, 0) != SQLITE_NULL) {
        if (!first.isValid()) first = QDate(1, 1, 1);
        if (!last.isValid()) last = QDate(9999, 12, 31);
    }
    if (!first.isValid()) return std::nullopt;
    return std::make_pair(first, last);
}

Opened openReadOnly(const QString &path)
{
    Opened opened;
    sqlite3 *db = nullptr;
    // On failure SQLite may still hand back a handle, which carries the message and must be
    // closed.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        opened.error = db ? errorOf(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return opened;
    }
    // Waits up to two seconds for a lock held by another connection before a statement reports
    // busy.
    sqlite3_busy_timeout(db, 2000);
    // A file that is not a notes database fails here rather than half-way through an export.
    Statement probe;
    // limit 0 reads no rows; preparing the statement alone proves that the table and its three
    // columns exist.
    if (sqlite3_prepare_v2(db, "select YearMonthStr, Content, ContentBak from tb_NewKQ limit 0", -1,
                           &probe.stmt, nullptr) != SQLITE_OK) {
        opened.error = errorOf(db);
        sqlite3_finalize(probe.stmt);
        probe.stmt = nullptr;
        sqlite3_close(db);
        return opened;
    }
    opened.db = db;
    return opened;
}

void close(sqlite3 *db)
{
    sqlite3_close(db);
}

} // namespace PageNotes
