#pragma once

// The notes that pages and exports read, on the SQLite C API: a range of days in key order,
// the first row of each key, as the week shows it.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct sqlite3;

namespace PageNotes
{

struct Note {
    QDate day;          // the key's date; a Saturday note holds Sunday's too
    QByteArray content; // RTF, or the plain text where a row carries no RTF
    QString plain;      // ContentBak, lines joined by CR LF
};

struct Read {
    QList<Note> notes;
    QString error; // SQLite's words; empty when the read succeeded
    bool ok() const { return error.isEmpty(); }
};

// Only white space (line and paragraph separators included): a note that is not there.
bool isBlank(const QString &text);

// Rows whose key is a valid date in [from, to] and whose stored text is not all blank, in day
// order. Keys that are not dates are left out.
Read read(sqlite3 *db, const QDate &from, const QDate &to);

// The years of [from, to] that have rows, in order; nullopt on an error (with its text).
std::optional<QList<int>> years(sqlite3 *db, const QDate &from, const QDate &to,
                                QString *error = nullptr);

// The first and last day with a row of a valid key; nullopt for an empty notebook or an error.
std::optional<std::pair<QDate, QDate>> span(sqlite3 *db, QString *error = nullptr);

// A read-only handle on a notes database file that exists; the error text on failure.
struct Opened {
    sqlite3 *db = nullptr;
    QString error;
};
Opened openReadOnly(const QString &path);
void close(sqlite3 *db);

} // namespace PageNotes
