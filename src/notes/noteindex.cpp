#include "noteindex.h"

#include "notesconnection.h"
#include "notesschema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QVariant>

namespace
{

// The notes to re-index, lowest ID first; parameters: the busy keys as a JSON array, the
// limit. The same rows in each statement of one catch-up, as nothing else writes between them.
const QString kBatch = QStringLiteral(
    "select s.NoteID from tb_NoteStale s left join tb_NewKQ k on k.ID = s.NoteID "
    "where k.YearMonthStr is null or k.YearMonthStr not in (select value from json_each(?)) "
    "order by s.NoteID limit ?");

} // namespace

bool TNoteIndex::keptLazily(const QSqlDatabase &db)
{
    return TNotesSchema::hasStaleList(db);
}

TNoteIndex::TNoteIndex(QSqlDatabase db) : m_db(std::move(db)) {}

QSqlQuery *TNoteIndex::query(Statement which, QString &error)
{
    std::optional<QSqlQuery> &q = m_queries[which];
    if (q) return &*q;
    const QString sql[Statements] = {
        QStringLiteral("select count(*) from (%1)").arg(kBatch),
        // The row as it was indexed; the index holds no text of its own to remove it by.
        QStringLiteral("insert into tb_NewKQ_fts (tb_NewKQ_fts, rowid, ContentBak) "
                       "select 'delete', NoteID, Indexed from tb_NoteStale "
                       "where InIndex and NoteID in (%1)")
            .arg(kBatch),
        // Every row of the table has a row in the index, as a rebuild makes it.
        QStringLiteral("insert into tb_NewKQ_fts (rowid, ContentBak) "
                       "select ID, ContentBak from tb_NewKQ where ID in (%1)")
            .arg(kBatch),
        QStringLiteral("delete from tb_NoteStale where NoteID in (%1)").arg(kBatch),
    };
    q.emplace(m_db);
    q->setForwardOnly(true);
    if (!q->prepare(sql[which])) {
        error = NotesConnection::errorText(*q);
        q.reset();
        return nullptr;
    }
    return &*q;
}

std::optional<QString> TNoteIndex::run(Statement which, const QString &busy, int limit, int *count)
{
    QString error;
    QSqlQuery *q = query(which, error);
    if (!q) return error;
    q->bindValue(0, busy);
    q->bindValue(1, limit);
    if (!q->exec()) return NotesConnection::errorText(*q);
    if (count) *count = q->next() ? q->value(0).toInt() : 0;
    q->finish();
    return std::nullopt;
}

std::optional<QString> TNoteIndex::catchUp(int limit, const QStringList &busyKeys, int *done)
{
    if (done) *done = 0;
    const QString busy = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(busyKeys)).toJson(QJsonDocument::Compact));
    int count = 0;
    if (std::optional<QString> e = run(Count, busy, limit, &count)) return e;
    if (count == 0) return std::nullopt;

    QSqlQuery control(m_db);
    if (!control.exec(QStringLiteral("savepoint index_catch_up")))
        return NotesConnection::errorText(control);
    std::optional<QString> error;
    for (const Statement step : {Remove, Add, Unmark})
        if ((error = run(step, busy, limit, nullptr))) break;
    if (error) control.exec(QStringLiteral("rollback to index_catch_up"));
    control.exec(QStringLiteral("release index_catch_up"));
    if (!error && done) *done = count;
    return error;
}
