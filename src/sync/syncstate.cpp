/*
 * Keeps the sync bookkeeping inside the notes SQLite database. Each day has a row in tb_SyncDay
 * with its href, ETag, last agreed text (Base) and dirty flag; tb_SyncMeta holds named values;
 * notes live in tb_NewKQ, and replaced texts go to tb_NoteVersion. open must succeed before any
 * other call, since every method uses the connection it sets. Errors come back as an optional
 * message that is empty on success, and the multi-step changes run in an immediate transaction
 * that rolls back on the first failure. Texts are LF in memory and CRLF in ContentBak.
 */
#include "syncstate.h"

#include "journalcodec.h"

#include <sqlite3.h>

namespace
{

// A prepared statement freed on every path out.
class Statement
{
public:
    // A failed prepare leaves m_stmt null. ok() reports this, and step() then returns SQLITE_ERROR
    // instead of using a null statement.
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool ok() const { return m_stmt != nullptr; }
    Statement &bind(int i, const QString &s)
    {
        // A null QString binds SQL NULL, while an empty one binds ''. The comparisons in
        // recordUpload and pendingCount see these as different values.
        if (s.isNull())
            sqlite3_bind_null(m_stmt, i);
        else {
            const QByteArray u = s.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is destroyed
            // at the end of this block.
            sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    // Without blob the bytes are bound as text, as for ETags; with blob set they are bound as a
    // BLOB, as for RTF content.
    Statement &bind(int i, const QByteArray &b, bool blob = false)
    {
        if (blob)
            sqlite3_bind_blob(m_stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(m_stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(int i, qint64 v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    QString text(int i) const
    {
        // A NULL column gives a null QString. The length is asked for after the text conversion,
        // the order SQLite needs for the two to match.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
    }
    QByteArray bytes(int i) const
    {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
        return p ? QByteArray(p, sqlite3_column_bytes(m_stmt, i)) : QByteArray();
    }
    bool isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
    qint64 integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Turns LF line ends into CRLF, the form ContentBak holds; "a\nb" becomes "a\r\nb".
// JournalCodec::toLf is the way back when reading.
QString crlf(const QString &lf)
{
    QString s = lf;
    s.replace(u'\n', QStringLiteral("\r\n"));
    return s;
}

} // namespace

SyncState::~SyncState()
{
    if (m_db) sqlite3_close_v2(m_db);
}

QString SyncState::lastError() const
{
    // Reads the connection's latest message, so it is called right after the failing call.
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

std::optional<QString> SyncState::exec(const char *sql)
{
    char *message = nullptr;
    // On failure the SQLite-owned message is copied, then freed.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return std::nullopt;
    const QString error = QString::fromUtf8(message ? message : "unknown error");
    sqlite3_free(message);
    return error;
}

std::optional<QString> SyncState::open(const QString &path)
{
    // Opens read-write without the create flag, so a missing file fails instead of becoming an
    // empty database. The handle may be set even on failure: its message is taken first, then it
    // is closed and nulled so the destructor does not close it again.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        const QString error = m_db ? lastError() : QStringLiteral("out of memory");
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return error;
    }
    // Waits up to 10 s for another writer, such as the notebook window, before a busy error.
    sqlite3_busy_timeout(m_db, 10000);
    // In WAL mode a crash still leaves a sound file; what the last commits recorded is then
    // simply synced again.
    exec("pragma synchronous = normal");
    // The presence of tb_SyncDay tells whether the database has the sync tables.
    Statement check(m_db, "select 1 from sqlite_master where name = 'tb_SyncDay'");
    if (check.step() != SQLITE_ROW)
        return QStringLiteral("no sync tables (the notebook has not upgraded this database)");
    return std::nullopt;
}

// Rows with a null day key are skipped, and Dirty counts as set when nonzero. Any step result
// other than a row or done ends the loop, which gives no map and sets the error.
std::optional<QHash<QString, SyncState::Day>> SyncState::days(QString *error)
{
    Statement s(m_db, "select YearMonthStr, Href, ETag, Base, Dirty from tb_SyncDay "
                      "where YearMonthStr is not null");
    QHash<QString, Day> out;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        out.insert(s.text(0), Day{s.text(1), s.text(2).toUtf8(), s.text(3), s.integer(4) != 0});
    if (rc != SQLITE_DONE) {
        *error = lastError();
        return std::nullopt;
    }
    return out;
}

std::optional<SyncState::Note> SyncState::note(const QString &key, QString *error)
{
    // When several rows share a key, the first by rowid is read. This is the same row that apply
    // updates through min(rowid).
    Statement s(m_db, "select Content, ContentBak from tb_NewKQ where YearMonthStr = ? "
                      "order by rowid limit 1");
    s.bind(1, key);
    const int rc = s.step();
    // A day without a note is not an error: it gives a default Note.
    if (rc == SQLITE_DONE) return Note{};
    if (rc != SQLITE_ROW) {
        *error = lastError();
        return std::nullopt;
    }
    // The leading true marks that a row was found; ContentBak is turned back to LF.
    return Note{true, s.bytes(0), JournalCodec::toLf(s.text(1))};
}

QString SyncState::meta(const QString &name)
{
    Statement s(m_db, "select Value from tb_SyncMeta where Name = ?");
    s.bind(1, name);
    // An absent name and a failed query both give a null QString.
    return s.step() == SQLITE_ROW ? s.text(0) : QString();
}

std::optional<QString> SyncState::setMeta(const QString &name, const QString &value)
{
    Statement s(m_db, "insert or replace into tb_SyncMeta (Name, Value) values (?, ?)");
    s.bind(1, name).bind(2, value);
    return s.step() == SQLITE_DONE ? std::nullopt : std::optional(lastError());
}

std::optional<QString> SyncState::removeMeta(const QString &name)
{
    Statement s(m_db, "delete from tb_SyncMeta where Name = ?");
    s.bind(1, name);
    return s.step() == SQLITE_DONE ? std::nullopt : std::optional(lastError());
}

std::optional<QString> SyncState::resetFor(const QString &collection)
{
    // begin immediate takes the write lock before any step. Every day loses its server link and
    // base and is marked dirty, and every note day without a sync row gets a dirty one. The stored
    // SyncToken is dropped and the collection recorded; any failure rolls all of it back.
    if (auto e = exec("begin immediate")) return e;
    std::optional<QString> error =
        exec("update tb_SyncDay set Href = null, ETag = null, Base = null, Dirty = 1;"
             "insert or ignore into tb_SyncDay (YearMonthStr, Dirty) "
             "  select distinct YearMonthStr, 1 from tb_NewKQ where YearMonthStr is not null;"
             "delete from tb_SyncMeta where Name = 'SyncToken'");
    if (!error) error = setMeta(QStringLiteral("Collection"), collection);
    if (error) {
        exec("rollback");
        return error;
    }
    return exec("commit");
}

std::optional<QString> SyncState::apply(const Apply &change, const QDateTime &now)
{
    if (auto e = exec("begin immediate")) return e;
    // Rolls back and passes the message on, so each early return leaves the database as it was
    // before the call.
    const auto fail = [this](QString error) {
        exec("rollback");
        return std::optional<QString>(std::move(error));
    };
    // Times start at now in ms and rise by one per kept version, so versions from one call stay
    // distinct and ordered: two versions at 1000 get 1000 and 1001.
    qint64 savedAt = now.toMSecsSinceEpoch();
    for (const Note &v : change.versions) {
        // Skips blank versions, and versions whose text and RTF both equal the new content, so no
        // saved version repeats what the note will hold.
        if (v.text.trimmed().isEmpty() || (v.text == change.text && v.rtf == change.rtf)) continue;
        Statement s(m_db, "insert into tb_NoteVersion (YearMonthStr, SavedAt, Content, "
                          "ContentBak) values (?, ?, ?, ?)");
        s.bind(1, change.key).bind(2, savedAt++).bind(3, v.rtf, true).bind(4, crlf(v.text));
        if (s.step() != SQLITE_DONE) return fail(lastError());
    }
    {
        Statement s(m_db, "update tb_NewKQ set Content = ?, ContentBak = ? where rowid = "
                          "(select min(rowid) from tb_NewKQ where YearMonthStr = ?)");
        s.bind(1, change.rtf, true).bind(2, crlf(change.text)).bind(3, change.key);
        if (s.step() != SQLITE_DONE) return fail(lastError());
    }
    // sqlite3_changes counts the update just run. Zero means the day has no note row, so one is
    // inserted, except that an empty new text inserts nothing.
    if (sqlite3_changes(m_db) == 0 && !change.text.isEmpty()) {
        Statement s(m_db,
                    "insert into tb_NewKQ (YearMonthStr, Content, ContentBak) values (?, ?, ?)");
        s.bind(1, change.key).bind(2, change.rtf, true).bind(3, crlf(change.text));
        if (s.step() != SQLITE_DONE) return fail(lastError());
    }
    {
        // The sync row is written whole, in the same transaction as the note.
        Statement s(m_db, "insert or replace into tb_SyncDay (YearMonthStr, Href, ETag, Base, "
                          "Dirty) values (?, ?, ?, ?, ?)");
        s.bind(1, change.key)
            .bind(2, change.href)
            .bind(3, change.etag)
            .bind(4, change.base)
            .bind(5, qint64(change.dirty ? 1 : 0));
        if (s.step() != SQLITE_DONE) return fail(lastError());
    }
    if (auto e = exec("commit")) return fail(*e);
    return std::nullopt;
}

// Base becomes the uploaded text. Dirty is set when the stored note, with CRLF turned to LF,
// differs from it ("is not" also treats NULL as a value). Without a note row, coalesce falls back
// to whether the uploaded text is non-empty. Uploading "a" while the note reads "a\r\nb" leaves
// Dirty 1; if the note reads "a", Dirty becomes 0.
std::optional<QString> SyncState::recordUpload(const QString &key, const QString &href,
                                               const QByteArray &etag, const QString &text)
{
    // The note as it stands now, read in the transaction that clears its flag: a save by the
    // window between the upload and here keeps the flag up.
    Statement s(m_db,
                "insert or replace into tb_SyncDay (YearMonthStr, Href, ETag, Base, Dirty) "
                "values (?1, ?2, ?3, ?4, coalesce((select replace(ContentBak, char(13) || "
                "char(10), char(10)) is not ?4 from tb_NewKQ where YearMonthStr = ?1 order by "
                "rowid limit 1), ?4 <> ''))");
    s.bind(1, key).bind(2, href).bind(3, etag).bind(4, text);
    return s.step() == SQLITE_DONE ? std::nullopt : std::optional(lastError());
}

std::optional<QString> SyncState::recordEtag(const QString &key, const QString &href,
                                             const QByteArray &etag)
{
    // Only the href and ETag move, while base and dirty stay. A day without a row is not inserted.
    Statement s(m_db, "update tb_SyncDay set Href = ?, ETag = ? where YearMonthStr = ?");
    s.bind(1, href).bind(2, etag).bind(3, key);
    return s.step() == SQLITE_DONE ? std::nullopt : std::optional(lastError());
}

std::optional<QString> SyncState::forgetServer(const QString &key, bool dirty)
{
    // Drops the server link and base of one day; the caller chooses whether the day stays due for
    // upload.
    Statement s(m_db, "update tb_SyncDay set Href = null, ETag = null, Base = null, Dirty = ? "
                      "where YearMonthStr = ?");
    s.bind(1, qint64(dirty ? 1 : 0)).bind(2, key);
    return s.step() == SQLITE_DONE ? std::nullopt : std::optional(lastError());
}

int SyncState::pendingCount()
{
    // Counts a dirty day if it has an href, or if its note has something besides spaces, tabs, LF
    // and CR. A dirty blank day with no href is not counted, and a failed query gives -1.
    Statement s(m_db, "select count(*) from tb_SyncDay d where Dirty = 1 and (Href is not null "
                      "or exists (select 1 from tb_NewKQ n where n.YearMonthStr = d.YearMonthStr "
                      "and trim(ContentBak, ' ' || char(9, 10, 13)) <> ''))");
    return s.step() == SQLITE_ROW ? int(s.integer(0)) : -1;
}
