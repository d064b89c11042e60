#include "notesdatabase.h"

#include "notesschema.h"
#include "notessql.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace
{

// Every keystroke is one commit. In WAL mode NORMAL already keeps a commit through a crash of
// the program; FULL adds one fsync of the log per commit and so keeps it through a power cut
// as well.
constexpr const char *kSynchronous = "pragma synchronous = full";
// Another program holding the write lock makes a save fail fast and retry on the next trigger
// rather than freezing the window; readers may wait longer.
constexpr int kWriterBusyMs = 200;
constexpr int kReaderBusyMs = 2000;

// A writer that finds the lock taken (mostly by the index builder's short transactions) tries
// again every millisecond, not after SQLite's growing sleeps (1, 2, 5, 10, 15 ms …): a save
// goes on as soon as the lock is free rather than up to 10 ms later.
int retryWrite(void *, int attempt)
{
    if (attempt >= kWriterBusyMs) return 0;
    ::usleep(1000);
    return 1;
}

// Copies in steps running in this process (backupTo).
std::atomic<int> g_steppedCopies{0};

// Mapping the file lets a scan of all notes read the pages in place rather than copy each
// through a read call: about half the time of a one-character search of a large notebook.
constexpr const char *kMmap = "pragma mmap_size = 1073741824";

NotesError checkFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) return NotesError::own(NotesError::Missing, path);
    if (!info.isFile()) return NotesError::own(NotesError::NotAFile, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return NotesError::own(NotesError::NoAccess,
                               path + QStringLiteral(": ") + file.errorString());
    // SQLite would take an empty file for an empty database; the header says for sure.
    if (file.read(16) != QByteArray("SQLite format 3\0", 16))
        return NotesError::own(NotesError::NotSqlite, path);
    return {};
}

struct CheckPace {
    QElapsedTimer step;
    int budgetMs;
    const std::atomic<bool> *cancel;
};

// Called every few thousand instructions of the check: pauses once the step's budget is spent.
int paceCheck(void *context)
{
    auto *pace = static_cast<CheckPace *>(context);
    if (pace->cancel && pace->cancel->load()) return 1;
    if (pace->budgetMs >= 0 && pace->step.elapsed() >= pace->budgetMs) {
        QThread::msleep(std::max(pace->budgetMs, 1));
        pace->step.restart();
    }
    return 0;
}

NotesError quickCheck(sqlite3 *db, int budgetMs = -1, const std::atomic<bool> *cancel = nullptr)
{
    CheckPace pace{{}, budgetMs, cancel};
    const bool paced = budgetMs >= 0 || cancel;
    if (paced) {
        pace.step.start();
        sqlite3_progress_handler(db, 4000, paceCheck, &pace);
    }
    SqlStatement check(db, "pragma quick_check");
    const bool ran = check.isValid() && check.next();
    const QString verdict = ran ? check.text(0) : QString();
    NotesError error = check.error();
    check = SqlStatement();
    if (paced) sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (cancel && cancel->load())
        return NotesError::own(NotesError::Failed, QStringLiteral("cancelled"));
    if (!ran) return error ? error : NotesError::sqlite(SQLITE_CORRUPT);
    if (verdict != QLatin1String("ok"))
        return {SQLITE_CORRUPT, QStringLiteral("quick_check: ") + verdict};
    return {};
}

void renewToken(sqlite3 *db)
{
    if (TNotesSchema::hasIdentity(db))
        execSql(db, "update tb_Identity set Token = lower(hex(randomblob(16)))");
}

} // namespace

NotesDatabase::~NotesDatabase()
{
    close();
}

void NotesDatabase::settleNow() const
{
    const std::lock_guard lock(m_settling);
    if (m_identityWorker.joinable())
        m_identityWorker.join();
    else if (m_identity.load(std::memory_order_acquire) == Identity::Due)
        renewIdentity();
    m_identity.store(Identity::Written, std::memory_order_release);
}

void NotesDatabase::writeIdentityBeside()
{
    const std::lock_guard lock(m_settling);
    if (m_identity.load(std::memory_order_acquire) != Identity::Due) return;
    m_identity.store(Identity::Writing, std::memory_order_release);
    m_identityWorker = std::thread([this] { renewIdentity(); });
}

void NotesDatabase::close()
{
    settle();
    if (!m_db) return;
    // Statements still prepared by others keep the handle alive until they are finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

NotesError NotesDatabase::openConnection(const QString &path, Mode mode, int options)
{
    if (NotesError e = checkFile(path)) return e;
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      (options & OneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        NotesError error = NotesError::sqlite(db ? sqlite3_extended_errcode(db) : rc, db);
        sqlite3_close_v2(db);
        return error;
    }
    sqlite3_extended_result_codes(db, 1);
    if (mode == Mode::ReadOnly)
        sqlite3_busy_timeout(db, kReaderBusyMs);
    else
        sqlite3_busy_handler(db, retryWrite, nullptr);
    m_db = db;
    m_path = path;
    m_mode = mode;
    if (mode == Mode::ReadOnly && !(options & FewPages)) execSql(db, kMmap);
    // Opening is lazy: the first read tells a damaged, busy or foreign file.
    SqlStatement probe(db, "select YearMonthStr, Content, ContentBak from tb_NewKQ limit 0");
    if (!probe.isValid()) {
        const NotesError &e = probe.error();
        if (e.primary() == SQLITE_ERROR && !tableExists(db, "tb_NewKQ"))
            return NotesError::own(NotesError::NotNotes, path);
        return e;
    }
    if (NotesError e = probe.run()) return e;
    if (options & QuickCheck)
        if (NotesError e = ::quickCheck(db)) return e;
    if (const int version = TNotesSchema::version(db); version > TNotesSchema::currentVersion())
        return NotesError::own(NotesError::NewerSchema,
                               QStringLiteral("%1: schema %2, this program knows %3")
                                   .arg(path)
                                   .arg(version)
                                   .arg(TNotesSchema::currentVersion()));
    // Only a file that passed every check is changed.
    if (mode == Mode::ReadWrite) {
        // A read-only file cannot switch its journal; its saves then fail visibly one by one.
        execSql(db, "pragma journal_mode = wal");
        execSql(db, kSynchronous);
    }
    return {};
}

NotesError NotesDatabase::open(const QString &path, Mode mode, int options)
{
    close();
    m_migrationError = {};
    if (NotesError e = openConnection(path, mode, options)) {
        close();
        return e;
    }
    m_openedAt = schemaVersion();
    if (mode == Mode::ReadWrite && !(options & KeepSchema)) {
        // A database that cannot be changed keeps working without the newer parts.
        const TNotesSchema::MigrationResult migrated = TNotesSchema::migrate(m_db);
        m_migrationError = migrated.error;
        // Notes written since the last start (all of them after an upgrade) stay stale here:
        // indexing them grows with the notebook, and search reads them whole meanwhile. The
        // notebook indexes them in the background (TIndexBuilder).

        // A token of this run: two notebooks made from one seed, or a copy of this file taken
        // while the program was closed, never share it with the log this run writes.
        if (options & IdentityLater)
            m_identity.store(Identity::Due, std::memory_order_release);
        else
            renewIdentity();
    }
    return {};
}

void NotesDatabase::renewIdentity() const
{
    // The checkpoint before the identity file is written syncs the log and then the file: a
    // sync of the token's own commit would only wait for the disk once more.
    execSql(m_db, "pragma synchronous = normal");
    renewToken(m_db);
    execSql(m_db, kSynchronous);
    writeIdentityFile();
}

int NotesDatabase::schemaVersion() const
{
    settle();
    return m_db ? TNotesSchema::version(m_db) : 0;
}

QString NotesDatabase::identity() const
{
    settle();
    return token();
}

QString NotesDatabase::token() const
{
    if (!m_db || !TNotesSchema::hasIdentity(m_db)) return {};
    SqlStatement query(m_db, "select Token from tb_Identity where ID = 1");
    return query.next() ? query.text(0) : QString();
}

QString NotesDatabase::identityFilePath(const QString &databasePath)
{
    return databasePath + QStringLiteral("-identity");
}

void NotesDatabase::writeIdentityFile() const
{
    const QString token = this->token();
    if (token.isEmpty()) return;
    // The log check reads the token from the file itself, without the log: it must be there.
    if (execSql(m_db, "pragma wal_checkpoint(truncate)")) return;
    QSaveFile file(identityFilePath(m_path));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(token.toLatin1());
        file.commit();
    }
}

NotesError NotesDatabase::backupTo(const QString &target, int pages, const Pause &pause,
                                   const std::atomic<bool> *cancel) const
{
    settle();
    if (!m_db) return NotesError::own(NotesError::Failed, QStringLiteral("not open"));
    sqlite3 *copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    NotesError error;
    const auto fail = [&](NotesError e) {
        error = std::move(e);
        sqlite3_close_v2(copy);
        copy = nullptr;
        QFile::remove(target);
        return error;
    };
    if (rc != SQLITE_OK) return fail(NotesError::sqlite(rc, copy));
    sqlite3_extended_result_codes(copy, 1);
    // The copy is synced once at the end and thrown away if interrupted: no journal of its own.
    execSql(copy, "pragma journal_mode = off");
    execSql(copy, "pragma synchronous = off");
    sqlite3_backup *backup = sqlite3_backup_init(copy, "main", m_db, "main");
    if (!backup) return fail(NotesError::sqlite(sqlite3_extended_errcode(copy), copy));
    struct Running {
        bool stepped;
        explicit Running(bool s) : stepped(s) { g_steppedCopies += stepped; }
        ~Running() { g_steppedCopies -= stepped; }
    } running(pages > 0);
    // Written out step by step: on a journalling file system the saves' fsync of the log would
    // otherwise carry the copy's pages gathered since the last one.
    QFile written(target);
    const bool flushing = pages > 0 && written.open(QIODevice::ReadOnly);
    for (;;) {
        if (cancel && cancel->load()) {
            sqlite3_backup_finish(backup);
            return fail(NotesError::own(NotesError::Failed, QStringLiteral("cancelled")));
        }
        rc = sqlite3_backup_step(backup, pages);
        if (rc == SQLITE_DONE) break;
        const int primary = rc & 0xff;
        // BUSY: the connection is inside a save's transaction; the next step comes after it.
        if (rc != SQLITE_OK && primary != SQLITE_BUSY && primary != SQLITE_LOCKED) {
            sqlite3_backup_finish(backup);
            return fail(NotesError::sqlite(rc));
        }
        if (flushing)
            ::sync_file_range(written.handle(), 0, 0,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
        if (pause) pause();
    }
    rc = sqlite3_backup_finish(backup);
    if (rc != SQLITE_OK) return fail(NotesError::sqlite(rc, copy));
    // A copy is a file of its own: a log of the original is never replayed into it.
    renewToken(copy);
    if (NotesError e = execSql(copy, "pragma journal_mode = delete")) return fail(e);
    rc = sqlite3_close_v2(copy);
    copy = nullptr;
    if (rc != SQLITE_OK) return fail(NotesError::sqlite(rc));
    QFile file(target);
    if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)
        return fail(NotesError::own(NotesError::Failed, QStringLiteral("cannot sync ") + target));
    return {};
}

bool NotesDatabase::copyingInSteps()
{
    return g_steppedCopies.load() > 0;
}

NotesError NotesDatabase::restoreFrom(const QString &source)
{
    settle();
    if (!m_db) return NotesError::own(NotesError::Failed, QStringLiteral("not open"));
    NotesDatabase from;
    if (NotesError e = from.open(source, Mode::ReadOnly, QuickCheck)) return e;
    sqlite3_backup *backup = sqlite3_backup_init(m_db, "main", from.handle(), "main");
    if (!backup) return NotesError::sqlite(sqlite3_extended_errcode(m_db), m_db);
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) return NotesError::sqlite(step);
    if (finish != SQLITE_OK) return NotesError::sqlite(finish, m_db);
    ++m_generation;
    // The copy may be of an older version; its stale notes are indexed like those of a start.
    TNotesSchema::migrate(m_db);
    renewIdentity();
    return {};
}

NotesError NotesDatabase::quickCheck(int budgetMs, const std::atomic<bool> *cancel) const
{
    settle();
    if (!m_db) return NotesError::own(NotesError::Failed, QStringLiteral("not open"));
    return ::quickCheck(m_db, budgetMs, cancel);
}

NotesError NotesDatabase::probe(const QString &path, int options)
{
    NotesDatabase db;
    return db.open(path, Mode::ReadOnly, options | KeepSchema);
}
