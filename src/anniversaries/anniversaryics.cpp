/*
 * Turns the kept days into one iCalendar byte stream. AnniversariesBetween supplies every
 * occurrence in the covered span, and allDayEvent writes the opening lines each VEVENT shares; the
 * caller then adds the description, category, optional alarm and END:VEVENT. The holiday
 * arrangements of the listed years follow as further all-day events. Writer gathers every line
 * with CRLF endings and folding, and take() hands the whole buffer back once, at the end.
 */
#include "anniversaryics.h"

#include "anniversaryschedule.h"
#include "holidays.h"

namespace
{

// Escapes TEXT values. The backslash goes first so that the backslashes added for ';' and ',' are
// not doubled again. CRLF is replaced before a lone LF or CR, so a Windows line break becomes one
// \n, not two.
QString escaped(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u';', QStringLiteral("\\;"));
    text.replace(u',', QStringLiteral("\\,"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\n"));
    return text;
}

class Writer
{
public:
    // Folds at 75 octets, never inside a UTF-8 sequence.
    void line(const QString &text)
    {
        // Measures in UTF-8 bytes, since the 75 limit counts octets, not characters.
        const QByteArray utf8 = text.toUtf8();
        qsizetype start = 0;
        int limit = 75;
        while (utf8.size() - start > limit) {
            qsizetype cut = start + limit;
            // Backs up past continuation bytes (10xxxxxx) to the lead byte. A Chinese character is
            // three bytes, so a cut landing on its second or third byte moves back one or two.
            while (cut > start && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
                --cut;
            // A continuation line begins with one space, which readers drop when unfolding.
            m_out += utf8.mid(start, cut - start) + "\r\n ";
            start = cut;
            limit = 74; // the leading blank counts
        }
        m_out += utf8.mid(start) + "\r\n";
    }
    // Moves the buffer out, so call it once, after END:VCALENDAR.
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

QString dateValue(const QDate &d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

// Writes the opening lines of an all-day VEVENT but not END:VEVENT, so the caller can add
// properties before closing it.
void allDayEvent(Writer &w, const QString &uid, const QString &stamp, const QDate &date,
                 const QString &summary)
{
    w.line(QStringLiteral("BEGIN:VEVENT"));
    w.line(QStringLiteral("UID:") + uid);
    w.line(QStringLiteral("DTSTAMP:") + stamp);
    w.line(QStringLiteral("DTSTART;VALUE=DATE:") + dateValue(date));
    // DTEND is exclusive, so a one-day event ends on the following day.
    w.line(QStringLiteral("DTEND;VALUE=DATE:") + dateValue(date.addDays(1)));
    w.line(QStringLiteral("SUMMARY:") + escaped(summary));
    // TRANSPARENT keeps these events from marking the time as busy.
    w.line(QStringLiteral("TRANSP:TRANSPARENT"));
}

} // namespace

QByteArray AnniversaryCalendar(const QList<AnniversaryEntry> &entries,
                               const AnniversaryCalendarOptions &options,
                               const HolidayTable &holidays)
{
    const QDateTime when =
        options.stamp.isValid() ? options.stamp : QDateTime::currentDateTimeUtc();
    // DTSTAMP is written in UTC in the basic form with a trailing Z.
    const QString stamp = when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // The end is inclusive: starting on 1 March with 20 years covers up to the last day of
    // February twenty years later.
    const QDate to = options.from.addYears(options.years).addDays(-1);

    Writer w;
    w.line(QStringLiteral("BEGIN:VCALENDAR"));
    w.line(QStringLiteral("VERSION:2.0"));
    w.line(QStringLiteral("PRODID:-//KQ周记事本//纪念日//ZH"));
    w.line(QStringLiteral("CALSCALE:GREGORIAN"));
    w.line(QStringLiteral("X-WR-CALNAME:纪念日"));
    for (const AnniversaryDay &day : AnniversariesBetween(entries, options.from, to)) {
        // The year an occurrence counts stays its own when the date of the entry is
        // corrected, so the corrected event replaces the old one.
        const QString uid = QStringLiteral("anniversary-%1-%2%3@kqnotebook")
                                .arg(day.entry.id)
                                .arg(day.occurrence.year)
                                .arg(day.occurrence.leap ? QStringLiteral("-leap") : QString());
        allDayEvent(w, uid, stamp, day.date, day.label);
        w.line(QStringLiteral("DESCRIPTION:") + escaped(OccurrenceDateLabel(day)));
        w.line(QStringLiteral("CATEGORIES:") +
               escaped(QString::fromStdString(AnniversaryKindText(day.entry.kind))));
        if (options.alarms && day.entry.remindDays > 0) {
            // 9:00 on the day RemindDays before the all-day event's midnight start.
            w.line(QStringLiteral("BEGIN:VALARM"));
            w.line(QStringLiteral("ACTION:DISPLAY"));
            w.line(QStringLiteral("DESCRIPTION:") +
                   escaped(ReminderText(day.entry, day.entry.remindDays)));
            // With remindDays 1 the trigger is -PT15H, 15 hours before midnight, so 9:00 the day
            // before. With 3 it is -P2DT15H, 9:00 three days before.
            const int days = day.entry.remindDays - 1;
            w.line(QStringLiteral("TRIGGER:-P%1T15H")
                       .arg(days > 0 ? QStringLiteral("%1D").arg(days) : QString()));
            w.line(QStringLiteral("END:VALARM"));
        }
        w.line(QStringLiteral("END:VEVENT"));
    }
    // Each listed year is covered from 1 January to 31 December, independent of from and years.
    for (const int year : options.holidayYears) {
        for (const ArrangedDay &a :
             holidays.Range(CivilDate{year, 1, 1}, CivilDate{year, 12, 31})) {
            const QDate date(a.date.year, a.date.month, a.date.day);
            // Any kind other than DayOff is written as a worked day (班).
            const bool off = a.kind == DayArrangement::DayOff;
            // Keyed by the date alone, so a re-exported year replaces its earlier holiday events.
            allDayEvent(w, QStringLiteral("holiday-%1@kqnotebook").arg(dateValue(date)), stamp,
                        date,
                        QStringLiteral("%1（%2）")
                            .arg(QString::fromStdString(a.name),
                                 off ? QStringLiteral("休") : QStringLiteral("班")));
            w.line(QStringLiteral("CATEGORIES:") + escaped(QStringLiteral("节假日")));
            // The markers phone calendars read to show a day off or a worked weekend.
            w.line(off ? QStringLiteral("X-APPLE-SPECIAL-DAY:WORK-HOLIDAY")
                       : QStringLiteral("X-APPLE-SPECIAL-DAY:ALTERNATE-WORKDAY"));
            w.line(QStringLiteral("END:VEVENT"));
        }
    }
    w.line(QStringLiteral("END:VCALENDAR"));
    return w.take();
}
