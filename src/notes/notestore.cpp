#include "notestore.h"

#include "noteindex.h"
#include "notesdatabase.h"
#include "notesearch.h"
#include "notesschema.h"
#include "notessql.h"
#include "noteversions.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace
{
const char *const kReadSql = "select Content, ContentBak from tb_NewKQ where YearMonthStr = ? "
                             "order by rowid limit 1";
} // namespace

struct TNoteStore::Statements {
    explicit Statements(sqlite3 *db)
        : select(db, "select rowid from tb_NewKQ where YearMonthStr = ? order by rowid limit 1"),
          insert(db, "insert into tb_NewKQ(YearMonthStr) values(?)"),
          update(db, "update tb_NewKQ set Content = ?, ContentBak = ? where rowid = ?")
    {
        // A database that could not be migrated keeps its index in step by the older triggers.
        if (TNoteIndex::keptLazily(db)) index.emplace(db);
        if (TNotesSchema::hasVersionTable(db)) versions.emplace(db);
    }
    SqlStatement select, insert, update;
    std::optional<TNoteIndex> index;
    std::optional<TNoteVersions::Statements> versions;
    // Whether days other than those of the last save may wait to be re-indexed.
    bool behind = true;
    QStringList lastKeys;
};

TNoteStore::TNoteStore(NotesDatabase &db) : m_db(&db), m_generation(db.generation()) {}

TNoteStore::TNoteStore() = default;

TNoteStore::~TNoteStore() = default;

void TNoteStore::followRestore()
{
    if (m_db && m_db->generation() != m_generation) {
        reset();
        m_generation = m_db->generation();
    }
}

TNoteStore::ReadResult TNoteStore::readNote(const QString &key)
{
    ReadResult result;
    followRestore();
    if (!m_db || !m_db->isOpen()) {
        result.error = NotesError::sqlite(SQLITE_MISUSE);
        return result;
    }
    // Apart from the saves' statements: a start that only shows the week prepares one, before
    // the run's identity is written.
    if (!m_read) m_read = std::make_unique<SqlStatement>(m_db->reader(), kReadSql);
    Known known;
    result = readWith(*m_read, key, &known);
    if (result.ok) remember(key, std::move(known));
    return result;
}

TNoteStore::ReadResult TNoteStore::readWith(SqlStatement &read, const QString &key, Known *known)
{
    ReadResult result;
    if (!read.isValid()) {
        result.error = read.error();
        return result;
    }
    read.bind(1, key);
    if (read.next()) {
        result.content = read.bytes(0);
        if (known) *known = {result.content, read.text(1), true, {}};
    }
    result.error = read.error();
    read.reset();
    result.ok = !result.error;
    return result;
}

QList<TNoteStore::ReadResult> TNoteStore::readNotes(sqlite3 *db, const QStringList &keys)
{
    QList<ReadResult> results;
    SqlStatement read(db, kReadSql);
    for (const QString &key : keys) {
        results.append(readWith(read, key, nullptr));
        if (!results.constLast().ok) break;
    }
    return results;
}

void TNoteStore::remember(const QString &key, Known known)
{
    // Enough for the shown week and the one before; older entries only cost a rewrite.
    constexpr quint64 kKeep = 24;
    known.touched = ++m_touches;
    m_known.insert(key, std::move(known));
    if (m_known.size() > qsizetype(2 * kKeep))
        m_known.removeIf(
            [&](const auto &entry) { return entry.value().touched + kKeep < m_touches; });
}

void TNoteStore::startSession(const QString &key)
{
    if (const auto it = m_known.find(key); it != m_known.end()) it->sessionStart = {};
}

void TNoteStore::reset()
{
    m_read.reset();
    m_statements.reset();
    m_known.clear();
}

std::array<NotesError, 6> TNoteStore::saveWeek(const std::array<Slot, 6> &notes)
{
    std::array<NotesError, 6> errors;
    followRestore();
    m_versionError = {};
    const auto unchanged = [&](const Slot &slot) {
        const auto known = m_known.constFind(slot.key);
        if (slot.keep || known == m_known.cend()) return slot.keep;
        // A box that was never typed in has no row and stays without one.
        if (!known->rowExists) return TNoteSearch::isBlank(slot.plainText);
        return known->content == slot.content && known->plainText == slot.plainText;
    };
    if (std::all_of(notes.begin(), notes.end(), unchanged)) return errors;
    const auto failAll = [&](const NotesError &reason) {
        errors.fill(reason);
        return errors;
    };
    if (!m_db || !m_db->isOpen()) return failAll(NotesError::sqlite(SQLITE_MISUSE));
    sqlite3 *db = m_db->handle();
    // IMMEDIATE takes the write lock at once, so the selects below can never meet a snapshot
    // that another writer made stale.
    if (NotesError e = execSql(db, "begin immediate")) return failAll(e);

    if (!m_statements) m_statements = std::make_unique<Statements>(db);
    Statements &s = *m_statements;
    for (const SqlStatement *q : {&s.select, &s.insert, &s.update})
        if (!q->isValid()) {
            const NotesError reason = q->error();
            execSql(db, "rollback");
            return failAll(reason);
        }
    const auto firstRow = [&](const QString &key, NotesError &error) -> std::optional<qint64> {
        s.select.bind(1, key);
        std::optional<qint64> row;
        if (s.select.next()) row = s.select.integer(0);
        error = s.select.error();
        s.select.reset();
        return row;
    };

    const QDateTime now = m_clock();
    std::array<bool, 6> written{}, absent{};
    for (std::size_t r = 0; r < notes.size(); ++r) {
        const Slot &slot = notes[r];
        if (unchanged(slot)) continue;
        const auto known = m_known.constFind(slot.key);
        const QDateTime sessionStart = known == m_known.cend() ? QDateTime() : known->sessionStart;
        NotesError slotError;
        if ((slotError = execSql(db, "savepoint slot"))) {
            errors[r] = slotError;
            continue;
        }
        const auto writeSlot = [&]() -> bool {
            std::optional<qint64> row = firstRow(slot.key, slotError);
            if (slotError) return false;
            if (!row) {
                if (TNoteSearch::isBlank(slot.plainText))
                    return absent[r] = true; // nothing to keep
                if ((slotError = s.insert.bind(1, slot.key).run())) return false;
                row = sqlite3_last_insert_rowid(db);
            }
            if (s.versions) {
                // A version that cannot be written (a nearly full disk) never costs the note.
                execSql(db, "savepoint version");
                if (NotesError e = TNoteVersions::keepBeforeWrite(*s.versions, slot.key, *row,
                                                                  sessionStart, now)) {
                    m_versionError = e;
                    execSql(db, "rollback to version");
                }
                execSql(db, "release version");
            }
            // SQL's LIKE stops at a NUL: the searchable text holds a blank in its place.
            const QString plain = slot.plainText.contains(QChar(0))
                                      ? QString(slot.plainText).replace(QChar(0), u' ')
                                      : slot.plainText;
            s.update.bindBlob(1, slot.content).bind(2, plain).bind(3, *row);
            return !(slotError = s.update.run());
        };
        if (writeSlot()) {
            written[r] = !(slotError = execSql(db, "release slot"));
            if (slotError) errors[r] = slotError;
        } else {
            errors[r] = slotError;
            execSql(db, "rollback to slot");
            execSql(db, "release slot");
        }
    }

    // After a change of week, the notes written earlier (the days no longer shown, and writes
    // by other programs) are re-indexed one per save until none is left; typing into the same
    // week then costs nothing here. A failure costs only search speed, never the save.
    if (s.index) {
        QStringList keys;
        for (const Slot &slot : notes)
            keys.append(slot.key);
        if (keys != s.lastKeys) {
            s.behind = true;
            s.lastKeys = keys;
            if (m_onNewWeek) m_onNewWeek(keys);
        }
        int done = 0;
        if (s.behind && !s.index->catchUp(1, keys, &done) && done == 0) s.behind = false;
    }

    if (NotesError error = execSql(db, "commit")) {
        execSql(db, "rollback");
        for (NotesError &e : errors)
            if (!e) e = error;
        return errors;
    }
    for (std::size_t r = 0; r < notes.size(); ++r) {
        if (!written[r]) continue;
        const auto known = m_known.constFind(notes[r].key);
        const QDateTime started =
            known != m_known.cend() && known->sessionStart.isValid() ? known->sessionStart : now;
        remember(notes[r].key, {notes[r].content, notes[r].plainText, !absent[r], started});
    }
    return errors;
}

QString StoreErrorReason(const NotesError &error, const QString &dataFolder)
{
    const auto folderReadOnly = [&] {
        const QFileInfo folder(dataFolder);
        return folder.isDir() && !folder.isWritable();
    };
    switch (error.primary()) {
    case NotesError::Missing:
        return QStringLiteral("找不到记事数据库");
    case NotesError::NotAFile:
        return QStringLiteral("记事数据库不是一个普通文件");
    case NotesError::NoAccess:
        return QStringLiteral("没有读取记事数据库的权限");
    case NotesError::NotNotes:
        return QStringLiteral("数据库缺少记事表");
    case NotesError::NewerSchema:
        return QStringLiteral("记事数据库来自较新版本的程序");
    case NotesError::NotSqlite:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据库文件已损坏");
    case SQLITE_READONLY:
        return folderReadOnly() ? QStringLiteral("数据文件夹不能写入")
                                : QStringLiteral("数据库文件是只读的");
    case SQLITE_CANTOPEN:
        return folderReadOnly() ? QStringLiteral("数据文件夹不能写入")
                                : QStringLiteral("无法打开数据库文件");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问记事数据库的权限");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被另一个程序占用");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满");
    case SQLITE_IOERR:
        return QStringLiteral("读写磁盘出错");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("数据库出错");
    }
}
