#include "notestore.h"

#include "noteindex.h"
#include "notesschema.h"
#include "noteversions.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace
{

QString errorText(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    QString text = error.databaseText();
    if (text.isEmpty()) text = error.text();
    return text.isEmpty() ? QStringLiteral("数据库未说明原因") : text;
}

bool run(QSqlQuery &query, const QString &sql, QString &error)
{
    if (query.exec(sql)) return true;
    error = errorText(query);
    return false;
}

// The rowid of the first row of the key, nullopt when there is none; error set on failure.
std::optional<qint64> firstRow(QSqlQuery &select, const QString &key, QString &error)
{
    select.bindValue(0, key);
    if (!select.exec()) {
        error = errorText(select);
        return std::nullopt;
    }
    std::optional<qint64> row;
    if (select.next()) row = select.value(0).toLongLong();
    select.finish();
    return row;
}

} // namespace

struct TNoteStore::Statements {
    explicit Statements(const QSqlDatabase &db)
        : select(db), insert(db), update(db), latestVersion(db)
    {
    }
    QSqlQuery select, insert, update, latestVersion;
    // A database that could not be migrated keeps its index in step by the older triggers.
    std::optional<TNoteIndex> index;
    bool versions = false;
    // Whether days other than those of the last save may wait to be re-indexed.
    bool behind = true;
    QStringList lastKeys;
};

TNoteStore::TNoteStore(QString connectionName) : m_connection(std::move(connectionName)) {}

TNoteStore::~TNoteStore() = default;

TNoteStore::ReadResult TNoteStore::readNote(const QString &key)
{
    ReadResult result;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.prepare(
            QStringLiteral("select Content, ContentBak from tb_NewKQ where YearMonthStr = ? "
                           "order by rowid limit 1"))) {
        result.error = errorText(query);
        return result;
    }
    query.bindValue(0, key);
    if (!query.exec()) {
        result.error = errorText(query);
        return result;
    }
    Known known;
    if (query.next()) {
        const QVariant value = query.value(0);
        // Rows written by other tools may hold the RTF as text rather than as a blob.
        if (!value.isNull())
            result.content = value.typeId() == QMetaType::QString ? value.toString().toUtf8()
                                                                  : value.toByteArray();
        known = {result.content, query.value(1).toString(), true, {}};
    }
    query.finish();
    remember(key, std::move(known));
    result.ok = true;
    return result;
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
    m_statements.reset();
    m_known.clear();
}

std::array<QString, 6> TNoteStore::saveWeek(const std::array<Slot, 6> &notes)
{
    std::array<QString, 6> errors;
    const auto unchanged = [&](const Slot &slot) {
        const auto known = m_known.constFind(slot.key);
        return slot.keep || (known != m_known.cend() && known->rowExists &&
                             known->content == slot.content && known->plainText == slot.plainText);
    };
    if (std::all_of(notes.begin(), notes.end(), unchanged)) return errors;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery control(db);
    QString error;
    const auto failAll = [&](const QString &reason) {
        errors.fill(reason);
        return errors;
    };
    // IMMEDIATE takes the write lock at once, so the selects below can never meet a snapshot
    // that another writer made stale.
    if (!run(control, QStringLiteral("begin immediate"), error)) return failAll(error);

    if (!m_statements) {
        auto s = std::make_unique<Statements>(db);
        s->select.setForwardOnly(true);
        const bool prepared =
            s->select.prepare(QStringLiteral(
                "select rowid from tb_NewKQ where YearMonthStr = ? order by rowid limit 1")) &&
            s->insert.prepare(QStringLiteral("insert into tb_NewKQ(YearMonthStr) values(?)")) &&
            s->update.prepare(
                QStringLiteral("update tb_NewKQ set Content = ?, ContentBak = ? where rowid = ?"));
        if (!prepared) {
            const QString reason = errorText(s->select.lastError().isValid()   ? s->select
                                             : s->insert.lastError().isValid() ? s->insert
                                                                               : s->update);
            run(control, QStringLiteral("rollback"), error);
            return failAll(reason);
        }
        if (TNoteIndex::keptLazily(db)) s->index.emplace(db);
        s->versions =
            TNotesSchema::hasVersionTable(db) && TNoteVersions::prepareLatest(s->latestVersion);
        m_statements = std::move(s);
    }
    QSqlQuery &select = m_statements->select, &insert = m_statements->insert,
              &update = m_statements->update;

    const QDateTime now = m_clock();
    std::array<bool, 6> written{};
    for (std::size_t r = 0; r < notes.size(); ++r) {
        const Slot &slot = notes[r];
        if (unchanged(slot)) continue;
        const auto known = m_known.constFind(slot.key);
        const QDateTime sessionStart = known == m_known.cend() ? QDateTime() : known->sessionStart;
        QString slotError;
        if (!run(control, QStringLiteral("savepoint slot"), slotError)) {
            errors[r] = slotError;
            continue;
        }
        const auto writeSlot = [&]() -> bool {
            std::optional<qint64> row = firstRow(select, slot.key, slotError);
            if (!slotError.isEmpty()) return false;
            if (!row) {
                insert.bindValue(0, slot.key);
                if (!insert.exec()) {
                    slotError = errorText(insert);
                    return false;
                }
                row = firstRow(select, slot.key, slotError);
                if (!slotError.isEmpty()) return false;
                if (!row) {
                    slotError = QStringLiteral("%1 的新行写入后未能读回").arg(slot.key);
                    return false;
                }
            }
            if (std::optional<QString> e =
                    m_statements->versions
                        ? TNoteVersions::keepBeforeWrite(db, slot.key, *row, sessionStart, now,
                                                         &m_statements->latestVersion)
                        : std::nullopt) {
                slotError = *e;
                return false;
            }
            update.bindValue(0, slot.content);
            update.bindValue(1, slot.plainText);
            update.bindValue(2, *row);
            if (!update.exec()) {
                slotError = errorText(update);
                return false;
            }
            return true;
        };
        if (writeSlot()) {
            written[r] = run(control, QStringLiteral("release slot"), slotError);
        } else {
            errors[r] = slotError;
            QString ignored;
            run(control, QStringLiteral("rollback to slot"), ignored);
            run(control, QStringLiteral("release slot"), ignored);
        }
    }

    // After a change of week, the notes written earlier (the days no longer shown, and writes
    // by other programs) are re-indexed one per save until none is left; typing into the same
    // week then costs nothing here. A failure costs only search speed, never the save.
    if (m_statements->index) {
        QStringList keys;
        for (const Slot &slot : notes)
            keys.append(slot.key);
        if (keys != m_statements->lastKeys) {
            m_statements->behind = true;
            m_statements->lastKeys = keys;
        }
        int done = 0;
        if (m_statements->behind && !m_statements->index->catchUp(1, keys, &done) && done == 0)
            m_statements->behind = false;
    }

    if (!run(control, QStringLiteral("commit"), error)) {
        QString ignored;
        run(control, QStringLiteral("rollback"), ignored);
        for (QString &e : errors)
            if (e.isEmpty()) e = error;
        return errors;
    }
    for (std::size_t r = 0; r < notes.size(); ++r) {
        if (!written[r]) continue;
        const auto known = m_known.constFind(notes[r].key);
        const QDateTime started =
            known != m_known.cend() && known->sessionStart.isValid() ? known->sessionStart : now;
        remember(notes[r].key, {notes[r].content, notes[r].plainText, true, started});
    }
    return errors;
}

QString StoreErrorReason(const QString &detail, const QString &dataFolder)
{
    // Our own texts are Chinese already.
    for (QChar c : detail)
        if (c.script() == QChar::Script_Han) return detail;
    const auto has = [&](const char *words) {
        return detail.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    // Matched on SQLite's fixed result texts; its numeric codes do not survive Qt's error
    // object for every failing call.
    if (has("readonly") || has("read-only") || has("unable to open")) {
        const QFileInfo folder(dataFolder);
        if (folder.isDir() && !folder.isWritable()) return QStringLiteral("数据文件夹不能写入");
        return has("unable to open") ? QStringLiteral("无法打开数据库文件")
                                     : QStringLiteral("数据库文件是只读的");
    }
    if (has("locked") || has("busy")) return QStringLiteral("数据库正被另一个程序占用");
    if (has("full")) return QStringLiteral("磁盘空间已满");
    if (has("I/O error")) return QStringLiteral("读写磁盘出错");
    if (has("malformed") || has("not a database") || has("corrupt"))
        return QStringLiteral("数据库文件已损坏");
    if (has("no such table") || has("no such column")) return QStringLiteral("数据库缺少记事表");
    if (has("out of memory")) return QStringLiteral("内存不足");
    return QStringLiteral("数据库出错");
}
