#include "noteversions.h"

#include "notesconnection.h"
#include "notesschema.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace
{

QByteArray bytesOf(const QVariant &value)
{
    // Rows written by other tools may hold the RTF as text rather than as a blob.
    if (value.isNull()) return {};
    return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
}

} // namespace

QString TNoteVersions::Version::firstLine() const
{
    for (const QString &line : plainText.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) return QString(trimmed).replace(u'\t', u' ');
    }
    return {};
}

std::optional<QList<TNoteVersions::Version>> TNoteVersions::list(const QSqlDatabase &db,
                                                                 const QString &key, QString *error)
{
    QList<Version> versions;
    if (!TNotesSchema::hasVersionTable(db)) return versions;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select ID, SavedAt, Content, ContentBak from tb_NoteVersion "
                                 "where YearMonthStr = ? order by SavedAt desc, ID desc"));
    query.bindValue(0, key);
    if (!query.exec()) {
        if (error) *error = NotesConnection::errorText(query);
        return std::nullopt;
    }
    while (query.next())
        versions.append({query.value(0).toLongLong(),
                         QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong()),
                         bytesOf(query.value(2)), query.value(3).toString()});
    return versions;
}

QList<int> TNoteVersions::keptByThinning(const QList<QDateTime> &newestFirst, const QDateTime &now)
{
    const QDateTime week = now.addDays(-7);
    const QDateTime quarter = now.addMonths(-3);
    QList<int> kept;
    QSet<qint64> days, months;
    for (int i = 0; i < newestFirst.size(); ++i) {
        const QDateTime &t = newestFirst[i];
        const QDate d = t.toLocalTime().date();
        bool keep;
        if (t > week)
            keep = true;
        else if (t > quarter)
            keep = !days.contains(d.toJulianDay());
        else
            keep = !months.contains(qint64(d.year()) * 12 + d.month());
        // Every kept version fills its day and its month for the older ones.
        if (keep) {
            kept.append(i);
            days.insert(d.toJulianDay());
            months.insert(qint64(d.year()) * 12 + d.month());
        }
    }
    return kept;
}

bool TNoteVersions::prepareLatest(QSqlQuery &query)
{
    query.setForwardOnly(true);
    return query.prepare(QStringLiteral("select ID, SavedAt from tb_NoteVersion where "
                                        "YearMonthStr = ? order by SavedAt desc, ID desc limit 1"));
}

std::optional<QString> TNoteVersions::keepBeforeWrite(const QSqlDatabase &db, const QString &key,
                                                      qint64 rowid, const QDateTime &sessionStart,
                                                      const QDateTime &now, QSqlQuery *prepared)
{
    // The time alone first: most saves stop at the ten-minute rule.
    std::optional<QSqlQuery> local;
    if (!prepared) prepareLatest(local.emplace(db));
    QSqlQuery &latest = prepared ? *prepared : *local;
    latest.bindValue(0, key);
    if (!latest.exec()) return NotesConnection::errorText(latest);
    const bool hasLatest = latest.next();
    const qint64 latestId = hasLatest ? latest.value(0).toLongLong() : 0;
    const qint64 latestAt = hasLatest ? latest.value(1).toLongLong() : 0;
    latest.finish();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    if (sessionStart.isValid()) {
        qint64 since = sessionStart.toMSecsSinceEpoch();
        if (hasLatest) since = std::max(since, latestAt);
        if (nowMs - since < kMinimumGapMs) return std::nullopt;
    }

    QSqlQuery current(db);
    current.setForwardOnly(true);
    current.prepare(QStringLiteral("select Content, ContentBak from tb_NewKQ where rowid = ?"));
    current.bindValue(0, rowid);
    if (!current.exec()) return NotesConnection::errorText(current);
    if (!current.next()) return std::nullopt;
    const QByteArray content = bytesOf(current.value(0));
    const QString plain = current.value(1).toString();
    current.finish();
    // An empty note has nothing to lose.
    if (plain.isEmpty() && content.isEmpty()) return std::nullopt;
    if (hasLatest) {
        QSqlQuery previous(db);
        previous.setForwardOnly(true);
        previous.prepare(
            QStringLiteral("select Content, ContentBak from tb_NoteVersion where ID = ?"));
        previous.bindValue(0, latestId);
        if (!previous.exec()) return NotesConnection::errorText(previous);
        if (previous.next() && bytesOf(previous.value(0)) == content &&
            previous.value(1).toString() == plain)
            return std::nullopt;
    }

    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into tb_NoteVersion (YearMonthStr, SavedAt, Content, "
                                  "ContentBak) values (?, ?, ?, ?)"));
    insert.bindValue(0, key);
    insert.bindValue(1, nowMs);
    insert.bindValue(2, content);
    insert.bindValue(3, plain);
    if (!insert.exec()) return NotesConnection::errorText(insert);

    QSqlQuery times(db);
    times.setForwardOnly(true);
    times.prepare(QStringLiteral("select ID, SavedAt from tb_NoteVersion where YearMonthStr = ? "
                                 "order by SavedAt desc, ID desc"));
    times.bindValue(0, key);
    if (!times.exec()) return NotesConnection::errorText(times);
    QList<qint64> ids;
    QList<QDateTime> at;
    while (times.next()) {
        ids.append(times.value(0).toLongLong());
        at.append(QDateTime::fromMSecsSinceEpoch(times.value(1).toLongLong()));
    }
    times.finish();
    const QList<int> kept = keptByThinning(at, now);
    if (kept.size() == ids.size()) return std::nullopt;
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("delete from tb_NoteVersion where ID = ?"));
    int k = 0;
    for (int i = 0; i < ids.size(); ++i) {
        if (k < kept.size() && kept[k] == i) {
            ++k;
            continue;
        }
        remove.bindValue(0, ids[i]);
        if (!remove.exec()) return NotesConnection::errorText(remove);
    }
    return std::nullopt;
}
