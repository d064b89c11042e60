#include "notesearch.h"

#include "notesdatabase.h"
#include "notesschema.h"
#include "notessql.h"

namespace
{

// Characters of context around a match in a snippet.
constexpr qsizetype kBefore = 20;
constexpr qsizetype kSnippetLength = 80;
const QString kEllipsis = QStringLiteral("…");

qsizetype codePoints(const QString &word)
{
    return word.toUcs4().size();
}

// A word that the SQL LIKE operator already matches the way match() does: SQLite folds the
// case of ASCII letters only, so words with other cased letters are left to match().
bool likeMatchesExactly(const QString &word)
{
    for (const QChar c : word)
        if (c.unicode() >= 0x80 && (c.toLower() != c || c.toUpper() != c)) return false;
    return true;
}

QString likePattern(QString word)
{
    word.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return u'%' + word + u'%';
}

// An FTS5 query for the notes that hold every trigram of every word: a superset of the notes
// that hold the words, which match() then narrows. Each trigram is quoted, so that no
// character of a word is taken for query syntax.
QString ftsQuery(const QStringList &words)
{
    QStringList trigrams;
    for (const QString &word : words) {
        const QList<uint> chars = word.toUcs4();
        for (qsizetype i = 0; i + 3 <= chars.size(); ++i) {
            QString trigram =
                QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData() + i), 3);
            trigrams.append(u'"' + trigram.replace(u'"', QStringLiteral("\"\"")) + u'"');
        }
    }
    trigrams.removeDuplicates();
    return trigrams.join(QStringLiteral(" AND "));
}

std::optional<QDate> dateOfKey(const QString &key)
{
    if (key.size() != 8) return std::nullopt;
    const QDate date = QDate::fromString(key, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

TNoteSearch::TNoteSearch(NotesDatabase &db) : m_db(db) {}

QStringList TNoteSearch::words(const QString &query)
{
    QStringList result;
    QString word;
    for (const QChar c : query) {
        if (c.isSpace()) {
            if (!word.isEmpty()) result.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) result.append(word);
    result.removeDuplicates();
    return result;
}

std::optional<TNoteSearch::Match> TNoteSearch::match(const QString &text, const QStringList &words)
{
    if (words.isEmpty()) return std::nullopt;
    std::optional<Match> first;
    for (const QString &word : words) {
        const qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive);
        if (at < 0) return std::nullopt;
        if (!first || at < first->start) first = Match{at, word.size()};
    }
    return first;
}

TNoteSearch::Hit TNoteSearch::makeHit(const QDate &date, const QString &text, Match match)
{
    const auto isLineEnd = [](QChar c) { return c == u'\r' || c == u'\n'; };
    qsizetype lineStart = match.start;
    while (lineStart > 0 && !isLineEnd(text[lineStart - 1]))
        --lineStart;
    qsizetype lineEnd = match.start + match.length;
    while (lineEnd < text.size() && !isLineEnd(text[lineEnd]))
        ++lineEnd;

    qsizetype from = std::max(lineStart, match.start - kBefore);
    const qsizetype to =
        std::min(lineEnd, std::max(from + kSnippetLength, match.start + match.length));
    // Use the room left at the end of a short line for more of what comes before the match.
    from = std::max(lineStart, std::min(from, to - kSnippetLength));

    Hit hit;
    hit.date = date;
    hit.snippet = text.mid(from, to - from);
    hit.snippet.replace(u'\t', u' ');
    hit.matchStart = match.start - from;
    hit.matchLength = match.length;
    if (from > lineStart) {
        hit.snippet.prepend(kEllipsis);
        hit.matchStart += kEllipsis.size();
    }
    if (to < lineEnd) hit.snippet.append(kEllipsis);
    return hit;
}

bool TNoteSearch::isBlank(const QString &text)
{
    for (const QChar c : text)
        if (!c.isSpace()) return false;
    return true;
}

TNoteSearch::Result TNoteSearch::find(const QString &queryText) const
{
    Result result;
    const QStringList all = words(queryText);
    if (all.isEmpty()) {
        result.ok = true;
        return result;
    }
    sqlite3 *db = m_db.handle();
    QStringList indexed, filtered;
    for (const QString &word : all)
        (codePoints(word) >= 3 ? indexed : filtered).append(word);
    result.usedIndex = !indexed.isEmpty() && TNotesSchema::hasSearchIndex(db);
    if (!result.usedIndex) filtered = all;

    // Every row is listed with its key so that only the first row of a key counts, as in the
    // note store; the text is fetched only for rows that may match.
    QStringList conditions, values;
    if (result.usedIndex) {
        // Notes written since they were indexed are read whole.
        conditions.append(
            TNotesSchema::hasStaleList(db)
                ? QStringLiteral("rowid in (select rowid from tb_NewKQ_fts where tb_NewKQ_fts "
                                 "match ?%1 union select NoteID from tb_NoteStale)")
                : QStringLiteral(
                      "rowid in (select rowid from tb_NewKQ_fts where tb_NewKQ_fts match ?%1)"));
        values.append(ftsQuery(indexed));
    }
    for (const QString &word : filtered) {
        if (!likeMatchesExactly(word)) continue;
        conditions.append(QStringLiteral("ContentBak like ?%1 escape '\\'"));
        values.append(likePattern(word));
    }
    for (int i = 0; i < conditions.size(); ++i)
        conditions[i] = conditions[i].arg(i + 1);
    const QString candidate =
        conditions.isEmpty() ? QStringLiteral("1") : conditions.join(QStringLiteral(" and "));
    // The text comes back only for candidate rows (null for the others), the condition
    // evaluated once per row. Rows come in table order, read straight through; the order of
    // days is made here.
    const QString sql = result.usedIndex
                            // Only the rows of keys that have a candidate row.
                            ? QStringLiteral("select rowid, YearMonthStr, case when %1 then "
                                             "ContentBak end from tb_NewKQ where YearMonthStr in "
                                             "(select YearMonthStr from tb_NewKQ where %1)")
                            : QStringLiteral("select rowid, YearMonthStr, case when %1 then "
                                             "ContentBak end from tb_NewKQ");
    SqlStatement query(db, sql.arg(candidate).toUtf8().constData());
    for (int i = 0; i < values.size(); ++i)
        query.bind(i + 1, values[i]);
    struct Row {
        qint64 rowid;
        QString key;
        std::optional<QString> text;
    };
    std::vector<Row> rows;
    while (query.next())
        rows.push_back({query.integer(0), query.text(1),
                        query.isNull(2) ? std::nullopt : std::optional(query.text(2))});
    if (query.error()) {
        result.error = query.error();
        return result;
    }
    // Newest day first; within a key the first row, the one the note store reads.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.key != b.key ? a.key > b.key : a.rowid < b.rowid;
    });
    const QString *previousKey = nullptr;
    for (const Row &row : rows) {
        if (previousKey && row.key == *previousKey) continue;
        previousKey = &row.key;
        if (!row.text) continue;
        const std::optional<QDate> date = dateOfKey(row.key);
        if (!date) continue;
        if (const std::optional<Match> m = match(*row.text, all))
            result.hits.append(makeHit(*date, *row.text, *m));
    }
    result.ok = true;
    return result;
}

TNoteSearch::Marks TNoteSearch::monthMarks(int year, int month) const
{
    Marks marks;
    const QDate first(year, month, 1);
    if (!first.isValid()) {
        marks.error = NotesError::own(NotesError::Failed, QStringLiteral("invalid month"));
        return marks;
    }
    const QDate last = first.addDays(first.daysInMonth() - 1);
    // The day before the first may be the Saturday whose note a first Sunday shows.
    SqlStatement query(
        m_db.handle(),
        "select YearMonthStr, length(trim(ContentBak, ' ' || char(9, 10, 11, 12, 13, 12288))) > 0 "
        "from tb_NewKQ where YearMonthStr between ? and ? order by YearMonthStr, rowid");
    query.bind(1, first.addDays(-1).toString(QStringLiteral("yyyyMMdd")));
    query.bind(2, last.toString(QStringLiteral("yyyyMMdd")));
    // Days since the one before the first.
    std::array<bool, 33> filled{};
    QString previousKey;
    while (query.next()) {
        const QString key = query.text(0);
        if (key == previousKey) continue;
        previousKey = key;
        const std::optional<QDate> date = dateOfKey(key);
        if (!date) continue;
        const qint64 offset = first.addDays(-1).daysTo(*date);
        if (offset >= 0 && offset < qint64(filled.size())) filled[offset] = query.integer(1) != 0;
    }
    if (query.error()) {
        marks.error = query.error();
        return marks;
    }
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        const QDate date = first.addDays(day - 1);
        const int offset = date.dayOfWeek() == Qt::Sunday ? day - 1 : day;
        if (filled[offset]) marks.days.append(day);
    }
    marks.ok = true;
    return marks;
}
