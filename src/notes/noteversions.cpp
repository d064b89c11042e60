#include "noteversions.h"

#include "notesdatabase.h"
#include "notesearch.h"
#include "notesschema.h"

#include <QSet>

namespace
{

// Deletes the versions of `key` that the thinning does not keep.
NotesError thin(TNoteVersions::Statements &s, const QString &key, const QDateTime &now)
{
    s.times.bind(1, key);
    QList<qint64> ids;
    QList<QDateTime> at;
    while (s.times.next()) {
        ids.append(s.times.integer(0));
        at.append(QDateTime::fromMSecsSinceEpoch(s.times.integer(1)));
    }
    if (NotesError e = s.times.error()) return e;
    s.times.reset();
    const QList<int> kept = TNoteVersions::keptByThinning(at, now);
    if (kept.size() == ids.size()) return {};
    int k = 0;
    for (int i = 0; i < ids.size(); ++i) {
        if (k < kept.size() && kept[k] == i) {
            ++k;
            continue;
        }
        if (NotesError e = s.remove.bind(1, ids[i]).run()) return e;
    }
    return {};
}

} // namespace

TNoteVersions::Statements::Statements(sqlite3 *db)
    : latest(db, "select ID, SavedAt from tb_NoteVersion where YearMonthStr = ? "
                 "order by SavedAt desc, ID desc limit 1"),
      current(db, "select Content, ContentBak from tb_NewKQ where rowid = ?"),
      previous(db, "select Content, ContentBak from tb_NoteVersion where ID = ?"),
      insert(db, "insert into tb_NoteVersion (YearMonthStr, SavedAt, Content, ContentBak) "
                 "values (?, ?, ?, ?)"),
      times(db, "select ID, SavedAt from tb_NoteVersion where YearMonthStr = ? "
                "order by SavedAt desc, ID desc"),
      remove(db, "delete from tb_NoteVersion where ID = ?")
{
}

QString TNoteVersions::Version::firstLine() const
{
    for (const QString &line : plainText.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) return QString(trimmed).replace(u'\t', u' ');
    }
    return {};
}

std::optional<QList<TNoteVersions::Version>>
TNoteVersions::list(NotesDatabase &db, const QString &key, NotesError *error)
{
    QList<Version> versions;
    if (!TNotesSchema::hasVersionTable(db.handle())) return versions;
    SqlStatement query(db.handle(), "select ID, SavedAt, Content, ContentBak from tb_NoteVersion "
                                    "where YearMonthStr = ? order by SavedAt desc, ID desc");
    query.bind(1, key);
    while (query.next())
        versions.append({query.integer(0), QDateTime::fromMSecsSinceEpoch(query.integer(1)),
                         query.bytes(2), query.text(3)});
    if (query.error()) {
        if (error) *error = query.error();
        return std::nullopt;
    }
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

NotesError TNoteVersions::keepBeforeWrite(Statements &s, const QString &key, qint64 rowid,
                                          const QDateTime &sessionStart, const QDateTime &now)
{
    // The time alone first: most saves stop at the ten-minute rule.
    s.latest.bind(1, key);
    const bool hasLatest = s.latest.next();
    if (NotesError e = s.latest.error()) return e;
    const qint64 latestId = hasLatest ? s.latest.integer(0) : 0;
    const qint64 latestAt = hasLatest ? s.latest.integer(1) : 0;
    s.latest.reset();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    if (sessionStart.isValid()) {
        qint64 since = sessionStart.toMSecsSinceEpoch();
        if (hasLatest) since = std::max(since, latestAt);
        if (nowMs - since < kMinimumGapMs) return {};
    }

    s.current.bind(1, rowid);
    if (!s.current.next()) {
        NotesError e = s.current.error();
        s.current.reset();
        return e;
    }
    const QByteArray content = s.current.bytes(0);
    const QString plain = s.current.text(1);
    s.current.reset();
    // A note without text has nothing to lose (an empty box's formatting alone is not kept).
    if (TNoteSearch::isBlank(plain)) return {};
    if (hasLatest) {
        s.previous.bind(1, latestId);
        const bool same =
            s.previous.next() && s.previous.bytes(0) == content && s.previous.text(1) == plain;
        NotesError e = s.previous.error();
        s.previous.reset();
        if (e) return e;
        if (same) return {};
    }
    s.insert.bind(1, key).bind(2, nowMs).bindBlob(3, content).bind(4, plain);
    if (NotesError e = s.insert.run()) return e;
    return thin(s, key, now);
}

QString TNoteVersions::thinStep(sqlite3 *db, const QString &after, int keys, const QDateTime &now,
                                NotesError *error)
{
    SqlStatement next(db, "select distinct YearMonthStr from tb_NoteVersion "
                          "where YearMonthStr > ? order by YearMonthStr limit ?");
    next.bind(1, after).bind(2, qint64(keys));
    QStringList batch;
    while (next.next())
        batch.append(next.text(0));
    if (next.error()) {
        if (error) *error = next.error();
        return after;
    }
    Statements s(db);
    for (const QString &key : batch) {
        if (NotesError e = thin(s, key, now)) {
            if (error) *error = e;
            return after;
        }
    }
    return batch.size() < keys ? QString() : batch.last();
}
