#pragma once

#include "noteserror.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class NotesDatabase;

// Finding notes by their plain text (tb_NewKQ.ContentBak) on an open connection. A query is
// split at blanks into words that must all occur in the day's note, as substrings, ignoring
// case. Words of three or more characters are looked up in the full-text index when the
// database has one, together with the notes written since they were indexed (TNoteIndex);
// shorter words, every word in a database without the index, and words that the index finds in
// most notes, are matched by reading the notes (in their UTF-8, converting only the snippet).
class TNoteSearch
{
public:
    explicit TNoteSearch(NotesDatabase &db);

    struct Hit {
        QDate date;               // the day of the note's key (a Saturday also holds Sunday's note)
        QString snippet;          // one line around the first match, tabs as blanks, cut with "…"
        qsizetype matchStart = 0; // the first match within the snippet
        qsizetype matchLength = 0;
    };
    struct Result {
        bool ok = false;
        NotesError error;
        QList<Hit> hits; // newest day first, one per day
        bool usedIndex = false;
    };
    Result find(const QString &query) const;

    struct Lines {
        bool ok = false;
        NotesError error;
        qsizetype count = 0; // days found
        // What find() finds as the command line prints it, made from the notes' UTF-8 without
        // a QString for each hit: "YYYY-MM-DD", a tab, the snippet with tabs and line ends as
        // blanks, a line feed.
        QByteArray text;
    };
    Lines findLines(const QString &query) const;

    struct Marks {
        bool ok = false;
        NotesError error;
        QList<QDate> days; // the days from first to last whose note is not empty, ascending
    };
    // One query for the days asked, as the calendar shows them: a Sunday is marked when its
    // Saturday's note is not empty.
    Marks marksBetween(const QDate &first, const QDate &last) const;

    // The words of a query: split at any blank, including the ideographic space.
    static QStringList words(const QString &query);
    struct Match {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    // The earliest match of any word when all of them occur, nullopt otherwise.
    static std::optional<Match> match(const QString &text, const QStringList &words);
    static Hit makeHit(const QDate &date, const QString &text, Match match);
    // Whether a note's plain text counts as empty (blanks and line ends only).
    static bool isBlank(const QString &text);

private:
    NotesDatabase &m_db;
};
