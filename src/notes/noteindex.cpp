#include "noteindex.h"

#include "notesschema.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace
{

// The notes to re-index, lowest ID first; parameters: the busy keys as a JSON array, the
// limit. The same rows in each statement of one catch-up, as nothing else writes between them.
#define KQ_STALE_BATCH                                                                             \
    "select s.NoteID from tb_NoteStale s left join tb_NewKQ k on k.ID = s.NoteID "                 \
    "where k.YearMonthStr is null or k.YearMonthStr not in (select value from json_each(?1)) "     \
    "order by s.NoteID limit ?2"

constexpr const char *kSql[] = {
    "select count(*) from (" KQ_STALE_BATCH ")",
    // The row as it was indexed; the index holds no text of its own to remove it by.
    "insert into tb_NewKQ_fts (tb_NewKQ_fts, rowid, ContentBak) "
    "select 'delete', NoteID, Indexed from tb_NoteStale "
    "where InIndex and NoteID in (" KQ_STALE_BATCH ")",
    // Every row of the table has a row in the index, as a rebuild makes it.
    "insert into tb_NewKQ_fts (rowid, ContentBak) "
    "select ID, ContentBak from tb_NewKQ where ID in (" KQ_STALE_BATCH ")",
    "delete from tb_NoteStale where NoteID in (" KQ_STALE_BATCH ")",
};

} // namespace

bool TNoteIndex::keptLazily(sqlite3 *db)
{
    return TNotesSchema::hasStaleList(db);
}

SqlStatement *TNoteIndex::query(Statement which, NotesError &error)
{
    SqlStatement &q = m_queries[which];
    if (!q.isValid()) q = SqlStatement(m_db, kSql[which]);
    if (!q.isValid()) {
        error = q.error();
        return nullptr;
    }
    return &q;
}

NotesError TNoteIndex::run(Statement which, const QString &busy, int limit, int *count)
{
    NotesError error;
    SqlStatement *q = query(which, error);
    if (!q) return error;
    q->bind(1, busy).bind(2, qint64(limit));
    if (count) {
        *count = q->next() ? int(q->integer(0)) : 0;
        error = q->error();
        q->reset();
        return error;
    }
    return q->run();
}

NotesError TNoteIndex::catchUp(int limit, const QStringList &busyKeys, int *done)
{
    if (done) *done = 0;
    const QString busy = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(busyKeys)).toJson(QJsonDocument::Compact));
    int count = 0;
    if (NotesError e = run(Count, busy, limit, &count)) return e;
    if (count == 0) return {};

    if (NotesError e = execSql(m_db, "savepoint index_catch_up")) return e;
    NotesError error;
    for (const Statement step : {Remove, Add, Unmark})
        if ((error = run(step, busy, limit, nullptr))) break;
    if (error) execSql(m_db, "rollback to index_catch_up");
    execSql(m_db, "release index_catch_up");
    if (!error && done) *done = count;
    return error;
}
