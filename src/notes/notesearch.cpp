#include "notesearch.h"

#include "notesdatabase.h"
#include "notesschema.h"
#include "notessql.h"

#include <QHash>
#include <QScopeGuard>
#include <QStringDecoder>

#include <sqlite3.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

bool isDigits(QByteArrayView key)
{
    return std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<QDate> dateOfKey(QByteArrayView key)
{
    // The keys the notebook writes, read without the date parser.
    if (key.size() == 8 && isDigits(key)) {
        const auto number = [&](int at, int length) {
            int value = 0;
            for (int i = at; i < at + length; ++i)
                value = value * 10 + (key[i] - '0');
            return value;
        };
        const QDate date(number(0, 4), number(4, 2), number(6, 2));
        return date.isValid() ? std::optional(date) : std::nullopt;
    }
    return dateOfKey(QString::fromUtf8(key));
}

// The snippet of a match within the line [lineStart, lineEnd) of text; the line may reach
// beyond the text given (lineStart -1, lineEnd size() + 1) when only a window of it was read.
TNoteSearch::Hit cutLine(const QDate &date, const QString &text, qsizetype lineStart,
                         qsizetype lineEnd, TNoteSearch::Match match)
{
    qsizetype from = std::max(lineStart, match.start - kBefore);
    qsizetype to = std::min(lineEnd, std::max(from + kSnippetLength, match.start + match.length));
    // Use the room left at the end of a short line for more of what comes before the match.
    from = std::max(lineStart, std::min(from, to - kSnippetLength));
    // Never half of a character outside the first plane.
    if (from > 0 && text[from].isLowSurrogate() && text[from - 1].isHighSurrogate()) ++from;
    if (to > 0 && to < text.size() && text[to - 1].isHighSurrogate() && text[to].isLowSurrogate())
        --to;

    TNoteSearch::Hit hit;
    hit.date = date;
    hit.snippet.reserve(to - from + 2 * kEllipsis.size());
    if (from > lineStart) hit.snippet += kEllipsis;
    hit.matchStart = hit.snippet.size() + match.start - from;
    hit.matchLength = match.length;
    hit.snippet += QStringView(text).sliced(from, to - from);
    if (to < lineEnd) hit.snippet += kEllipsis;
    hit.snippet.replace(u'\t', u' ');
    return hit;
}

// Case classes of Qt's case-insensitive comparison, which is equality of case folds: each fold
// that another code point folds to, with all the members of its class. A character outside
// every class matches only itself. No character beyond the first two planes has a case.
const QHash<char32_t, QList<char32_t>> &foldClasses()
{
    static const QHash<char32_t, QList<char32_t>> classes = [] {
        QHash<char32_t, QList<char32_t>> made;
        for (char32_t c = 0; c < 0x20000; ++c) {
            const char32_t folded = QChar::toCaseFolded(c);
            if (folded == c) continue;
            QList<char32_t> &members = made[folded];
            if (members.isEmpty()) members.append(folded);
            members.append(c);
        }
        return made;
    }();
    return classes;
}

// Whether a character may be in a case class: case mappings exist for letters, letter numbers
// (Roman numerals), symbols (circled letters) and a combining mark, never for ideographs,
// digits, punctuation or blanks. A Chinese query so needs no table of classes.
bool mayHaveCase(char32_t c)
{
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    switch (QChar::category(c)) {
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Separator_Space:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_PrivateUse:
        return false;
    default:
        return true;
    }
}

// The characters outside ASCII whose case folds to an ASCII letter, in UTF-8: the Kelvin sign
// and the long s.
constexpr std::pair<char32_t, const char *> kForeignAsciiCase[] = {{U'k', "\xE2\x84\xAA"},
                                                                   {U's', "\xC5\xBF"}};

char32_t fold(char32_t c)
{
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// The first place of word in text; with Caseless, the word's ASCII letters (in lower case)
// match either case. The places where the word's first and last bytes both stand are found
// sixteen at a time, then compared whole: in Chinese text, where every third byte is one of a
// few leading bytes, several times faster than the C library's search.
template <bool Caseless> qsizetype findBytes(QByteArrayView text, QByteArrayView word)
{
    const char *const data = text.data();
    const qsizetype k = word.size();
    const qsizetype places = text.size() - k + 1;
    if (k == 0) return 0;
    const auto equal = [&](const char *at) {
        if constexpr (Caseless) {
            for (qsizetype i = 0; i < k; ++i)
                if (asciiLower(at[i]) != word[i]) return false;
            return true;
        } else {
            return std::memcmp(at, word.data(), size_t(k)) == 0;
        }
    };
    qsizetype i = 0;
#ifdef __SSE2__
    // A letter's two cases differ in the bit 0x20 alone, which no other byte shares with them.
    const auto caseBit = [](char c) { return char(Caseless && c >= 'a' && c <= 'z' ? 0x20 : 0); };
    const __m128i first = _mm_set1_epi8(word[0]);
    const __m128i last = _mm_set1_epi8(word[k - 1]);
    const __m128i firstCase = _mm_set1_epi8(caseBit(word[0]));
    const __m128i lastCase = _mm_set1_epi8(caseBit(word[k - 1]));
    for (; i + 16 <= places; i += 16) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i)), firstCase);
        const __m128i b = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + k - 1)), lastCase);
        for (unsigned mask = unsigned(_mm_movemask_epi8(
                 _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
             mask != 0; mask &= mask - 1) {
            const qsizetype at = i + std::countr_zero(mask);
            if (equal(data + at)) return at;
        }
    }
#endif
    for (; i < places; ++i)
        if (equal(data + i)) return i;
    return -1;
}

qsizetype indexOfBytes(QByteArrayView text, QByteArrayView word)
{
    return findBytes<false>(text, word);
}

constexpr bool isContinuation(char c)
{
    return (uchar(c) & 0xC0) == 0x80;
}

// One code point of UTF-8 at p, which moves past it; a byte that starts no valid sequence is
// U+FFFD on its own.
char32_t decode(const char *&p, const char *end)
{
    const uchar lead = uchar(*p++);
    if (lead < 0x80) return lead;
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (more < 0 || lead > 0xF4 || end - p < more) return 0xFFFD;
    char32_t c = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if (!isContinuation(p[i])) return 0xFFFD;
        c = (c << 6) | (uchar(p[i]) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
    p += more;
    return c;
}

struct ByteMatch {
    qsizetype at = 0;     // bytes into the text
    qsizetype length = 0; // bytes of the text matched
    qsizetype units = 0;  // UTF-16 units of the word
};

// A word of the query, looked for in UTF-8 as match() looks for it in UTF-16: the notes are
// never converted whole.
struct Needle {
    enum class Kind {
        Bytes,     // no cased character: the same bytes
        AsciiCase, // cased characters are ASCII letters only: bytes ignoring ASCII case
        Folds,     // code point by code point, comparing folds
        Never,     // half a surrogate pair, which no stored text holds
    };
    Kind kind = Kind::Bytes;
    QByteArray bytes; // UTF-8; for AsciiCase in lower case
    std::u32string folded;
    // Characters outside ASCII that share an ASCII letter's class (the Kelvin sign, the long
    // s): a text that holds one is compared by folds.
    QList<QByteArray> foreignCase;
    qsizetype units = 0;

    static Needle of(const QString &word)
    {
        Needle n;
        n.units = word.size();
        n.bytes = word.toUtf8();
        bool cased = false, foreign = false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            const QChar c = word[i];
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < word.size() && word[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, word[++i]);
            else if (c.isSurrogate())
                n.kind = Kind::Never;
            n.folded.push_back(fold(code));
            if (!mayHaveCase(code)) continue;
            // An ASCII letter's class is known without the table, which takes longer to make
            // than a command-line search of a Latin word.
            if (code < 0x80) {
                cased = true;
                for (const auto &[letter, member] : kForeignAsciiCase)
                    if (letter == n.folded.back()) n.foreignCase.append(member);
                continue;
            }
            if (!foldClasses().contains(n.folded.back())) continue;
            cased = foreign = true;
        }
        if (n.kind == Kind::Never) return n;
        n.kind = foreign ? Kind::Folds : cased ? Kind::AsciiCase : Kind::Bytes;
        if (n.kind == Kind::AsciiCase) n.bytes = n.bytes.toLower();
        return n;
    }

    std::optional<ByteMatch> findIn(QByteArrayView text) const
    {
        switch (kind) {
        case Kind::Bytes:
            return found(indexOfBytes(text, bytes));
        case Kind::AsciiCase: {
            // A match by folds starts no later than the first one ignoring ASCII case, and
            // ends within four bytes for each character of it.
            const qsizetype at = indexOfAsciiCase(text);
            const QByteArrayView before =
                at < 0 ? text : text.first(std::min(text.size(), at + 4 * units));
            for (const QByteArray &other : foreignCase)
                if (indexOfBytes(before, other) >= 0) return findFolds(text);
            return found(at);
        }
        case Kind::Folds:
            return findFolds(text);
        case Kind::Never:
            break;
        }
        return std::nullopt;
    }

private:
    // A match of the word's own bytes, or of as many ignoring ASCII case.
    std::optional<ByteMatch> found(qsizetype at) const
    {
        if (at < 0) return std::nullopt;
        return ByteMatch{at, bytes.size(), units};
    }

    qsizetype indexOfAsciiCase(QByteArrayView text) const { return findBytes<true>(text, bytes); }

    std::optional<ByteMatch> findFolds(QByteArrayView text) const
    {
        const char *const begin = text.data();
        const char *const end = begin + text.size();
        for (const char *start = begin; start < end;) {
            const char *p = start;
            size_t k = 0;
            while (k < folded.size() && p < end && fold(decode(p, end)) == folded[k])
                ++k;
            if (k == folded.size()) return ByteMatch{start - begin, p - start, units};
            decode(start, end);
        }
        return std::nullopt;
    }
};

// The earliest match of any word when all of them occur.
std::optional<ByteMatch> firstMatch(QByteArrayView text, const std::vector<Needle> &needles)
{
    std::optional<ByteMatch> first;
    for (const Needle &needle : needles) {
        const std::optional<ByteMatch> m = needle.findIn(text);
        if (!m) return std::nullopt;
        if (!first || m->at < first->at) first = m;
    }
    return first;
}

// The snippet of a match in a note's UTF-8, converting only the part of its line that the
// snippet can show: as many characters on either side as a snippet holds.
TNoteSearch::Hit hitIn(const QDate &date, QByteArrayView text, const ByteMatch &m)
{
    const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *from = begin + m.at;
    for (qsizetype n = 0; n < kSnippetLength && from > begin && !isLineEnd(from[-1]); ++n) {
        do
            --from;
        while (from > begin && isContinuation(*from) && !isLineEnd(from[-1]));
    }
    const char *const matchEnd = begin + m.at + m.length;
    const char *to = matchEnd;
    for (qsizetype n = 0; n < kSnippetLength && to < end && !isLineEnd(*to); ++n) {
        ++to;
        while (to < end && isContinuation(*to))
            ++to;
    }
    const auto units = [](const char *p, const char *end) {
        qsizetype n = 0;
        for (; p != end; ++p)
            n += !isContinuation(*p) + (uchar(*p) >= 0xF0);
        return n;
    };
    QString window = QString::fromUtf8(from, to - from);
    qsizetype matchStart = units(from, begin + m.at);
    // Bytes that are no UTF-8 (written by another program) may become fewer characters than
    // counted: the parts are then decoded one by one.
    if (units(from, to) != window.size()) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        window = QString(to - from, Qt::Uninitialized); // never more units than bytes
        QChar *out = decoder.appendToBuffer(window.data(), QByteArrayView(from, begin + m.at));
        matchStart = out - window.constData();
        out = decoder.appendToBuffer(out, QByteArrayView(begin + m.at, matchEnd));
        out = decoder.appendToBuffer(out, QByteArrayView(matchEnd, to));
        window.truncate(out - window.constData());
    }
    const bool wholeStart = from == begin || isLineEnd(from[-1]);
    const bool wholeEnd = to == end || isLineEnd(*to);
    return cutLine(date, window, wholeStart ? 0 : -1, wholeEnd ? window.size() : window.size() + 1,
                   {matchStart, m.units});
}

// UTF-16 units of the code point that starts at p, which moves past it; 0 for bytes that are no
// UTF-8, which the decoder may turn into any number of replacement characters.
inline int unitsOf(const char *&p, const char *end)
{
    const uchar lead = uchar(*p);
    if (lead < 0x80) {
        ++p;
        return 1;
    }
    // Most of a Chinese note: three bytes, neither overlong nor a surrogate.
    if (lead >= 0xE1 && lead != 0xED && lead <= 0xEF && end - p >= 3 && isContinuation(p[1]) &&
        isContinuation(p[2])) {
        p += 3;
        return 1;
    }
    const char *const start = p;
    const char32_t c = decode(p, end);
    if (c == 0xFFFD && p - start == 1) return 0;
    return c >= 0x10000 ? 2 : 1;
}

constexpr char kEllipsisUtf8[] = "\xE2\x80\xA6";

// What a line of the command line's shows as a blank.
constexpr bool isBlankInLine(char c)
{
    return c == '\t' || c == '\r' || c == '\n';
}

// What hitIn() and cutLine() make of a match, cut in the note's UTF-8 and appended to out with
// tabs as blanks (a line end ends the part read); false, and nothing appended, when that part
// is no valid UTF-8 or the match is too long for the places kept here. Only as much of the line
// is read as the cut can reach: up to the snippet's length after the match's start, and
// before it as far as the snippet needs (more when the line ends soon after the match).
bool appendSnippet(QByteArray &out, QByteArrayView text, const ByteMatch &m)
{
    const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *const matchAt = begin + m.at;
    const char *const matchEnd = matchAt + m.length;
    // The code points read, in bytes and in UTF-16 units from the match's start: those before
    // it below kAt, the match and the rest from kAt on.
    constexpr int kAt = kSnippetLength + 2;
    constexpr int kPlaces = kAt + 4 * kSnippetLength;
    std::array<int, kPlaces + 1> byteAt, unitAt;

    // Back by bytes first as far as the snippet always reaches: a line that starts within it
    // lets the cut reach further after the match.
    const char *from = matchAt;
    int before = 0; // code points
    qsizetype back = 0;
    const auto walkBack = [&](qsizetype needed) {
        for (; back < needed && from > begin && !isLineEnd(from[-1]); ++before) {
            do
                --from;
            while (from > begin && isContinuation(*from) && !isLineEnd(from[-1]));
            back += uchar(*from) >= 0xF0 ? 2 : 1;
        }
    };
    walkBack(kBefore + 1);
    const bool nearStart = from == begin || isLineEnd(from[-1]);

    int last = kAt;
    qsizetype ahead = 0;
    const char *p = matchAt;
    const qsizetype enough =
        std::max((nearStart ? std::max(-back, -kBefore) : -kBefore) + kSnippetLength, m.units) + 2;
    while (p < end && !(p >= matchEnd && (ahead >= enough || isLineEnd(*p)))) {
        if (last == kPlaces) return false;
        byteAt[last] = int(p - matchAt);
        unitAt[last] = int(ahead);
        ++last;
        const int n = unitsOf(p, end);
        if (n == 0) return false;
        ahead += n;
    }
    byteAt[last] = int(p - matchAt);
    unitAt[last] = int(ahead);
    const qsizetype lineEnd = p == end || isLineEnd(*p) ? ahead : ahead + 1;

    // The cut as cutLine() makes it, in units from the match's start; a line that ends soon
    // after the match shows more of what comes before it.
    qsizetype first = 0, to = 0;
    const auto cut = [&](qsizetype lineStart) {
        first = std::max(lineStart, -kBefore);
        to = std::min(lineEnd, std::max(first + kSnippetLength, m.units));
        first = std::max(lineStart, std::min(first, to - kSnippetLength));
    };
    cut(nearStart ? -back : -2 * kSnippetLength);
    walkBack(1 - first);
    // The bytes behind the match, read forward: the code points the walk back counted.
    qsizetype behind = 0;
    int i = kAt - before;
    for (p = from; p < matchAt; ++i) {
        byteAt[i] = int(p - matchAt);
        unitAt[i] = int(behind);
        const int n = unitsOf(p, matchAt);
        if (n == 0) return false;
        behind += n;
    }
    if (i != kAt || p != matchAt) return false;
    for (i = kAt - before; i < kAt; ++i)
        unitAt[i] -= int(behind);
    const qsizetype lineStart = from == begin || isLineEnd(from[-1]) ? -behind : -behind - 1;
    cut(lineStart);

    // In code points: one whose two units the cut would halve is left out.
    const int *const places = unitAt.data() + kAt - before;
    const int *const placesEnd = unitAt.data() + last + 1;
    const int *const cutTo = std::upper_bound(places, placesEnd, to) - 1;
    const int *const cutFrom = std::min(std::lower_bound(places, placesEnd, first), cutTo);
    const bool cutBefore = *cutFrom > lineStart;
    const bool cutAfter = *cutTo < lineEnd;
    const char *const copyFrom = matchAt + byteAt[cutFrom - unitAt.data()];
    const qsizetype length = matchAt + byteAt[cutTo - unitAt.data()] - copyFrom;
    const qsizetype size = out.size();
    out.resize(size + length + (cutBefore + cutAfter) * 3);
    char *write = out.data() + size;
    if (cutBefore) write = std::copy_n(kEllipsisUtf8, 3, write);
    std::memcpy(write, copyFrom, size_t(length));
    for (char *tab = write;
         (tab = static_cast<char *>(std::memchr(tab, '\t', size_t(write + length - tab))));)
        *tab = ' ';
    if (cutAfter) std::copy_n(kEllipsisUtf8, 3, write + length);
    return true;
}

// A day as the command line prints it, without the locale, and a tab: a key of eight digits
// that names a day is that day.
void appendDay(QByteArray &out, QByteArrayView key, const QDate &date)
{
    if (key.size() == 8 && isDigits(key)) {
        const char text[] = {key[0], key[1], key[2], key[3], '-', key[4],
                             key[5], '-',    key[6], key[7], '\t'};
        out.append(text, sizeof text);
        return;
    }
    char text[32];
    out.append(text, std::snprintf(text, sizeof text, "%04d-%02d-%02d\t", date.year(), date.month(),
                                   date.day()));
}

// Every note that holds all the words (none without words), read newest row first and handed
// to onHit(date, key, text, match) while its row is current; the numbers of the hits, in the
// order onHit saw them, are left in *order newest day first, one per day. *tableRows, when
// asked for, is the table's largest rowid: as many rows as there can be.
template <typename OnHit>
bool scanNotes(sqlite3 *db, const QStringList &all, bool *usedIndex, NotesError *error,
               std::vector<qsizetype> *order, qint64 *tableRows, OnHit &&onHit)
{
    if (all.isEmpty()) return true;
    QStringList indexed;
    for (const QString &word : all)
        if (codePoints(word) >= 3) indexed.append(word);
    // One snapshot for the plan and the rows while the notebook may be writing: a note saved
    // between them is never left out as no candidate. (The connection is the caller's alone,
    // as every search has it: a reader of its own.)
    const bool ownRead = sqlite3_get_autocommit(db) != 0 && !execSql(db, "begin");
    const auto endRead = qScopeGuard([&] {
        if (ownRead) execSql(db, "commit");
    });
    *usedIndex = !indexed.isEmpty() && TNotesSchema::hasSearchIndex(db);
    const qint64 rows = queryInteger(db, "select max(rowid) from tb_NewKQ");
    if (tableRows) *tableRows = rows;

    // Every row is listed with its key so that only the first row of a key counts, as in the
    // note store. Without the index every note is read: finding a word in UTF-8 here is
    // cheaper than SQLite's LIKE, which also stopped at a NUL. The rows come newest first,
    // which is the order of days in a notebook written day by day.
    QByteArray sql = "select rowid, YearMonthStr, ContentBak from tb_NewKQ";
    QString match;
    if (*usedIndex) {
        match = ftsQuery(indexed);
        // Notes written since they were indexed are read whole.
        const QByteArray candidates =
            TNotesSchema::hasStaleList(db) &&
                    queryInteger(db, "select exists (select 1 from tb_NoteStale)")
                ? "select rowid from tb_NewKQ_fts where tb_NewKQ_fts match ?1 union select NoteID "
                  "from tb_NoteStale"
                : "select rowid from tb_NewKQ_fts where tb_NewKQ_fts match ?1";
        // A word in most notes is looked for in every note, as without the index. Otherwise
        // the text comes back only for candidate rows: for a word in many notes the rows are
        // read in table order, straight through, for a rarer one through their keys. A word
        // in most of the newest notes is taken for one in most notes; other words are counted
        // only as far as the choice needs.
        constexpr qint64 kNewest = 256;
        SqlStatement newest(db, "select count(*), min(rowid) from (select rowid from "
                                "tb_NewKQ_fts where tb_NewKQ_fts match ?1 order by rowid desc "
                                "limit ?2)");
        newest.bind(1, match).bind(2, kNewest);
        qint64 found = 0;
        if (newest.next() && newest.integer(0) == kNewest &&
            (rows - newest.integer(1)) < 2 * kNewest) {
            found = rows;
        } else {
            SqlStatement count(db, "select count(*) from (" + candidates + " limit ?2)");
            count.bind(1, match).bind(2, rows / 2 + 1);
            found = count.next() ? count.integer(0) : 0;
        }
        if (found * 2 > rows) {
            match.clear();
        } else {
            sql = "select rowid, YearMonthStr, case when rowid in (" + candidates +
                  ") then ContentBak end from tb_NewKQ";
            if (found * 8 <= rows)
                sql += " where YearMonthStr in (select YearMonthStr from tb_NewKQ where rowid "
                       "in (" +
                       candidates + "))";
        }
    }
    sql += " order by rowid desc";
    SqlStatement query(db, sql.constData());
    if (!match.isEmpty()) query.bind(1, match);

    std::vector<Needle> needles;
    needles.reserve(all.size());
    for (const QString &word : all)
        needles.push_back(Needle::of(word));
    // Rows come in the order read, straight through; the order of days is made after.
    struct Row {
        qint64 rowid;
        std::string key; // a key of the notebook's is held without allocating
        qsizetype hit;   // the hit's number, or -1
    };
    std::vector<Row> read;
    read.reserve(size_t(std::clamp<qint64>(rows, 0, 1 << 20)));
    qsizetype hits = 0;
    while (query.next()) {
        const QByteArrayView key = query.utf8(1);
        Row row{query.integer(0), std::string(key.data(), size_t(key.size())), -1};
        if (const QByteArrayView text = query.utf8(2); !text.isEmpty()) {
            if (const std::optional<QDate> date = dateOfKey(key)) {
                if (const std::optional<ByteMatch> m = firstMatch(text, needles)) {
                    row.hit = hits++;
                    onHit(*date, key, text, *m);
                }
            }
        }
        read.push_back(std::move(row));
    }
    if (query.error()) {
        *error = query.error();
        return false;
    }
    // Newest day first; within a key the first row, the one the note store reads.
    const auto before = [](const Row &a, const Row &b) {
        return a.key != b.key ? a.key > b.key : a.rowid < b.rowid;
    };
    if (!std::is_sorted(read.begin(), read.end(), before))
        std::sort(read.begin(), read.end(), before);
    order->reserve(size_t(hits));
    const std::string *previousKey = nullptr;
    for (const Row &row : read) {
        if (previousKey && row.key == *previousKey) continue;
        previousKey = &row.key;
        if (row.hit >= 0) order->push_back(row.hit);
    }
    return true;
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
    return cutLine(date, text, lineStart, lineEnd, match);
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
    std::vector<Hit> hits;
    std::vector<qsizetype> order;
    if (!scanNotes(m_db.handle(), words(queryText), &result.usedIndex, &result.error, &order,
                   nullptr,
                   [&](const QDate &date, QByteArrayView, QByteArrayView text, const ByteMatch &m) {
                       hits.push_back(hitIn(date, text, m));
                   }))
        return result;
    result.hits.reserve(qsizetype(order.size()));
    for (const qsizetype hit : order)
        result.hits.append(std::move(hits[size_t(hit)]));
    result.ok = true;
    return result;
}

TNoteSearch::Lines TNoteSearch::findLines(const QString &queryText) const
{
    Lines result;
    // The lines in the order read, one after another, then put in the order of days.
    QByteArray made;
    std::vector<std::pair<qsizetype, qsizetype>> spans; // start and length in made
    bool usedIndex = false;
    std::vector<qsizetype> order;
    qint64 rows = 0;
    if (!scanNotes(
            m_db.handle(), words(queryText), &usedIndex, &result.error, &order, &rows,
            [&](const QDate &date, QByteArrayView key, QByteArrayView text, const ByteMatch &m) {
                // Room for a line of each row, taken from memory only as it is written.
                if (spans.empty()) {
                    const size_t most = size_t(std::clamp<qint64>(rows, 1, 1 << 20));
                    spans.reserve(most);
                    made.reserve(qsizetype(most) * 128);
                }
                const qsizetype start = made.size();
                appendDay(made, key, date);
                if (!appendSnippet(made, text, m)) {
                    // The decoder's replacement characters for bytes that are no UTF-8.
                    const qsizetype from = made.size();
                    made += hitIn(date, text, m).snippet.toUtf8();
                    std::replace_if(made.begin() + from, made.end(), isBlankInLine, ' ');
                }
                made += '\n';
                spans.emplace_back(start, made.size() - start);
            }))
        return result;
    // Newest first in the table too: the lines are already in order.
    bool inOrder = spans.size() == order.size();
    for (size_t i = 0; inOrder && i < order.size(); ++i)
        inOrder = order[i] == qsizetype(i);
    if (inOrder) {
        result.text = std::move(made);
    } else {
        result.text.reserve(made.size());
        for (const qsizetype hit : order) {
            const auto [start, length] = spans[size_t(hit)];
            result.text.append(made.constData() + start, length);
        }
    }
    result.count = qsizetype(order.size());
    result.ok = true;
    return result;
}

TNoteSearch::Marks TNoteSearch::marksBetween(const QDate &first, const QDate &last) const
{
    Marks marks;
    if (!first.isValid() || !last.isValid() || last < first) {
        marks.error = NotesError::own(NotesError::Failed, QStringLiteral("invalid days"));
        return marks;
    }
    // The day before the first may be the Saturday whose note a first Sunday shows. Only the
    // days asked are read: each row's plain text lies behind its RTF, so a row read is a few
    // pages, which a cold start reads off the disk.
    const QDate from = first.addDays(-1);
    SqlStatement query(
        m_db.handle(),
        "select YearMonthStr, length(trim(ContentBak, ' ' || char(9, 10, 11, 12, 13, 12288))) > 0 "
        "from tb_NewKQ where YearMonthStr between ? and ? order by YearMonthStr, rowid");
    query.bind(1, from.toString(QStringLiteral("yyyyMMdd")));
    query.bind(2, last.toString(QStringLiteral("yyyyMMdd")));
    // By days since `from`.
    std::vector<bool> filled(size_t(from.daysTo(last)) + 1);
    QString previousKey;
    while (query.next()) {
        const QString key = query.text(0);
        if (key == previousKey) continue;
        previousKey = key;
        const std::optional<QDate> date = dateOfKey(key);
        if (!date) continue;
        const qint64 offset = from.daysTo(*date);
        if (offset >= 0 && offset < qint64(filled.size())) filled[offset] = query.integer(1) != 0;
    }
    if (query.error()) {
        marks.error = query.error();
        return marks;
    }
    for (QDate day = first; day <= last; day = day.addDays(1))
        if (filled[from.daysTo(day) - (day.dayOfWeek() == Qt::Sunday ? 1 : 0)])
            marks.days.append(day);
    marks.ok = true;
    return marks;
}
