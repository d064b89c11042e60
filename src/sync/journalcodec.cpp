/*
 * Converts one day's note to an iCalendar object and reads journal entries back, using libical.
 * encode builds a VCALENDAR holding one VJOURNAL. Its UID and all-day DTSTART come from the day
 * key, DESCRIPTION holds the plain text, and when there is rich text it travels compressed in an
 * X- property beside a hash of the plain text it was sent with. decode walks whatever component it
 * is given and turns each VJOURNAL into an Entry. It keeps the rich text only while that hash
 * still matches the DESCRIPTION received, so a client that edits only the plain text makes the old
 * formatting be dropped. The key helpers map between day keys, UIDs and resource names.
 */
#include "journalcodec.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

namespace JournalCodec
{

namespace
{

// Custom property names: decode matches them exactly against the X- names it reads, so encode and
// decode must agree on them.
const char *const kRtfProperty = "X-KQNOTEBOOK-RTF";
const char *const kHashProperty = "X-KQNOTEBOOK-TEXT-HASH";
// Counted in UTF-16 code units, because QString::truncate cuts code units.
constexpr qsizetype kSummaryLength = 60;

// Lets a std::unique_ptr free a whole libical component tree, children included, on every return
// path.
struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// Whole seconds only: milliseconds of the QDateTime are dropped.
icaltimetype utcTime(const QDateTime &t)
{
    return icaltime_from_timet_with_zone(time_t(t.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

// A null or invalid time gives an invalid QDateTime, which Entry::modified documents as "absent".
QDateTime fromUtc(icaltimetype t)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return {};
    return QDateTime::fromSecsSinceEpoch(
        qint64(icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone())), Qt::UTC);
}

QDate dateOf(icaltimetype t)
{
    if (icaltime_is_null_time(t)) return {};
    // A UTC time is a moment: its day is the day here. A floating or zoned time is a day as
    // written, whatever the zone of this machine.
    if (!t.is_date && icaltime_is_utc(t))
        return QDateTime::fromSecsSinceEpoch(qint64(icaltime_as_timet(t)), Qt::UTC)
            .toLocalTime()
            .date();
    // Date values and floating or zoned times keep the calendar fields exactly as written in the
    // data.
    return QDate(t.year, t.month, t.day);
}

QString textOf(const char *s)
{
    // A property libical could not give yields a null QString rather than a crash on a null
    // pointer.
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

// Example: key "20240309" gives UID prefix + "20240309", and resourceNameOfKey appends ".ics".
QString uidOfKey(const QString &key)
{
    return QStringLiteral("kqnotebook-") + key;
}

QString resourceNameOfKey(const QString &key)
{
    return uidOfKey(key) + QStringLiteral(".ics");
}

// Accepts only the prefix, exactly eight digits and an optional ".ics". The digits must also form
// a real date. Example: the name for "20240301" plus ".ics" gives "20240301", while "20240230"
// fails the QDate check and gives nullopt.
std::optional<QString> keyOfName(const QString &nameOrUid)
{
    static const QRegularExpression pattern(QStringLiteral("^kqnotebook-(\\d{8})(\\.ics)?$"));
    const QRegularExpressionMatch m = pattern.match(nameOrUid);
    if (!m.hasMatch()) return std::nullopt;
    const QString key = m.captured(1);
    if (!QDate::fromString(key, QStringLiteral("yyyyMMdd")).isValid()) return std::nullopt;
    return key;
}

QString keyOfDate(QDate date)
{
    // Example: 2024-03-10 is a Sunday, so its key is "20240309". Sunday therefore never appears as
    // a key.
    if (date.dayOfWeek() == Qt::Sunday) date = date.addDays(-1);
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString toLf(QString text)
{
    // CR LF must be replaced before lone CR; otherwise "a\r\nb" would become "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QByteArray textHash(const QString &text)
{
    // Hex SHA-256 of the LF-normalised UTF-8 text, so CR LF and LF versions of the same text hash
    // alike.
    return QCryptographicHash::hash(toLf(text).toUtf8(), QCryptographicHash::Sha256).toHex();
}

QString summaryOf(const QString &key, const QString &text)
{
    QString line;
    // Takes the first line that is not blank, trimmed; all-blank text leaves the line empty.
    for (const QString &l : toLf(text).split(u'\n'))
        if (!l.trimmed().isEmpty()) {
            line = l.trimmed();
            break;
        }
    const QDate date = QDate::fromString(key, QStringLiteral("yyyyMMdd"));
    // Only Saturday is checked because keyOfDate folds Sunday into Saturday. Example: a Saturday
    // key with text "\n  Shopping\n…" gives the weekend label, a space, then "Shopping".
    if (date.dayOfWeek() == Qt::Saturday)
        line = line.isEmpty() ? QStringLiteral("周六/日") : QStringLiteral("周六/日 ") + line;
    if (line.size() > kSummaryLength) {
        line.truncate(kSummaryLength);
        // A cut between the two halves of a surrogate pair would leave half a character, so the
        // lone high surrogate is dropped.
        if (line.back().isHighSurrogate()) line.chop(1);
    }
    return line;
}

QByteArray encode(const Note &note, const QDateTime &now)
{
    // Assumes a valid yyyyMMdd key; the date's fields become an all-day DTSTART below.
    const QDate date = QDate::fromString(note.key, QStringLiteral("yyyyMMdd"));
    const QString text = toLf(note.text);
    Component cal(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(),
                               icalproperty_new_prodid("-//KQ Notebook//Week Notes//ZH"));
    icalcomponent *journal = icalcomponent_new(ICAL_VJOURNAL_COMPONENT);
    icalcomponent_add_property(journal,
                               icalproperty_new_uid(uidOfKey(note.key).toUtf8().constData()));
    icalcomponent_add_property(journal, icalproperty_new_dtstamp(utcTime(now)));
    // Starting from a null date makes DTSTART a DATE value with no time or zone.
    icaltimetype day = icaltime_null_date();
    day.year = date.year();
    day.month = date.month();
    day.day = date.day();
    icalcomponent_add_property(journal, icalproperty_new_dtstart(day));
    icalcomponent_add_property(
        journal, icalproperty_new_summary(summaryOf(note.key, text).toUtf8().constData()));
    icalcomponent_add_property(journal, icalproperty_new_description(text.toUtf8().constData()));
    // Without a known modification time the encoding time stands in.
    icalcomponent_add_property(journal, icalproperty_new_lastmodified(utcTime(
                                            note.modified.isValid() ? note.modified : now)));
    if (!note.rtf.isEmpty()) {
        // Compressed at level 9 and then base64, so the binary RTF fits in a text property.
        icalproperty *rtf = icalproperty_new_x(qCompress(note.rtf, 9).toBase64().constData());
        icalproperty_set_x_name(rtf, kRtfProperty);
        icalcomponent_add_property(journal, rtf);
        // The hash of the plain text sent with the rich text lets decode tell whether another
        // client has since changed DESCRIPTION.
        icalproperty *hash = icalproperty_new_x(textHash(text).constData());
        icalproperty_set_x_name(hash, kHashProperty);
        icalcomponent_add_property(journal, hash);
    }
    // The calendar now owns the journal and frees it together with itself.
    icalcomponent_add_component(cal.get(), journal);
    // The _r variant returns a string the caller must release, hence the std::free after copying
    // it.
    char *s = icalcomponent_as_ical_string_r(cal.get());
    QByteArray out(s);
    std::free(s);
    return out;
}

Parsed decode(const QByteArray &ics)
{
    Parsed parsed;
    // The parse result owns the whole tree, and every pointer gathered below points into it.
    Component root(icalparser_parse_string(ics.constData()));
    if (!root) {
        parsed.error = QStringLiteral("不是 iCalendar 数据");
        return parsed;
    }
    QList<icalcomponent *> journals;
    const auto visit = [&](icalcomponent *c) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VJOURNAL_COMPONENT)
            journals.append(c);
        else if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT)
            parsed.onlyJournals = false;
    };
    // A lone component without a VCALENDAR wrapper is inspected directly.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT);
             c; c = icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT))
            visit(c);
    } else {
        visit(root.get());
    }
    for (icalcomponent *c : journals) {
        Entry e;
        e.uid = textOf(icalcomponent_get_uid(c));
        if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY))
            e.date = dateOf(icalproperty_get_dtstart(p));
        // Several DESCRIPTION properties are joined with LF, so none of their text is lost.
        QStringList texts;
        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_DESCRIPTION_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_DESCRIPTION_PROPERTY))
            texts.append(toLf(textOf(icalproperty_get_description(p))));
        e.text = texts.join(u'\n');
        e.summary = textOf(icalcomponent_get_summary(c));
        if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_LASTMODIFIED_PROPERTY))
            e.modified = fromUtc(icalproperty_get_lastmodified(p));
        QByteArray rtf64, hash;
        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
            const QByteArray name = icalproperty_get_x_name(p);
            // Only the last occurrence of each custom property counts.
            if (name == kRtfProperty)
                rtf64 = icalproperty_get_x(p);
            else if (name == kHashProperty)
                hash = QByteArray(icalproperty_get_x(p)).trimmed();
        }
        // rtfSent records that rich text came even when it was then dropped. A missing hash never
        // equals textHash's 64-character value, so the rich text is dropped in that case too.
        if (!rtf64.isEmpty()) {
            e.rtfSent = true;
            // Rich text another client left behind a changed DESCRIPTION is stale: dropped.
            if (hash == textHash(e.text))
                e.rtf = qUncompress(QByteArray::fromBase64(rtf64.simplified().replace(' ', "")));
        }
        parsed.journals.append(e);
    }
    // ok only means the data parsed. It may still hold no journals at all.
    parsed.ok = true;
    return parsed;
}

} // namespace JournalCodec
