#pragma once

// Every note out of the program: Markdown (one file per year, the text with bold, italic,
// strike-out, underline and colour as far as Markdown carries them) or HTML (one file per year
// with the rich text as it looks, and an index page). Days are headed
// "2026-12-09 周三 农历冬月初一"; a Saturday's note, which holds Sunday's too, "周六/日".

#include "pagenotes.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QTextDocument;
struct sqlite3;

namespace NotesExport
{

enum class Format { Markdown, Html };

// "2026-12-09 周三 农历冬月初一"
QString heading(const QDate &day);
// The note as Markdown: blocks as lines joined by hard breaks, so that its lines and blank lines
// come back as they were.
QString markdownOf(const QTextDocument &doc);

struct Year {
    int year = 0;
    int days = 0;
    QString text; // the file's whole text
};

struct Rendered {
    QList<Year> years; // those with notes, in order
    QString error;     // a read failure; empty when all went well
    bool cancelled = false;
    int days() const;
};

// Called as the months are done with their count and the total; false stops.
using Progress = std::function<bool(int done, int total)>;

// The notes of [from, to] (both valid), year by year.
Rendered render(sqlite3 *db, Format format, const QDate &from, const QDate &to,
                const Progress &progress = {});

// The names of the files an export writes into its folder: "2026.md"..., or "2026.html"... and
// "index.html".
QStringList fileNames(Format format, const Rendered &rendered);
// Those of the names that are there already.
QStringList existing(const QString &folder, const QStringList &names);

// Writes every file (each whole or not at all), creating the folder if needed. The error text,
// empty on success.
QString save(const QString &folder, Format format, const Rendered &rendered);

} // namespace NotesExport
