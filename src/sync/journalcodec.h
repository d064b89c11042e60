#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One day's note as an iCalendar VJOURNAL (libical), and journal entries read back from a
// server, ours or written by other clients.
namespace JournalCodec
{

// "kqnotebook-YYYYMMDD": the UID of the note of day key YYYYMMDD; the resource is UID + ".ics".
QString uidOfKey(const QString &key);
QString resourceNameOfKey(const QString &key);
// The key of one of our resource names or UIDs, nullopt for anything else.
std::optional<QString> keyOfName(const QString &nameOrUid);
// The note key of a date: Sunday's note is Saturday's.
QString keyOfDate(QDate date);

// A hash of the plain text the rich text was sent with; line ends do not count.
QByteArray textHash(const QString &text);
// CR LF and CR become LF.
QString toLf(QString text);

struct Note {
    QString key;        // YYYYMMDD
    QString text;       // plain text, lines joined by LF
    QByteArray rtf;     // the rich text; empty when none travels
    QDateTime modified; // LAST-MODIFIED, UTC
};

// SUMMARY: the first non-blank line, at most 60 characters; "周六/日" first for the weekend box.
QString summaryOf(const QString &key, const QString &text);

// The whole iCalendar object of a note. `now` gives DTSTAMP.
QByteArray encode(const Note &note, const QDateTime &now);

struct Entry {
    QString uid;
    QDate date;   // of DTSTART as written (a date, or a local or zoned time's date)
    QString text; // DESCRIPTION(s), LF
    QString summary;
    QByteArray rtf;       // only when its hash matches the DESCRIPTION received
    bool rtfSent = false; // the entry carried rich text (matching or not)
    QDateTime modified;   // UTC, invalid when absent
};
struct Parsed {
    bool ok = false;
    QString error;
    QList<Entry> journals; // VJOURNAL components only; events and tasks are left out
    bool onlyJournals = true;
};
Parsed decode(const QByteArray &ics);

} // namespace JournalCodec
