#pragma once

#include "noteserror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement of the SQLite C API, finalized with its owner. Parameters are
// numbered from 1 as in SQL; columns from 0.
class SqlStatement
{
public:
    SqlStatement() = default;
    SqlStatement(sqlite3 *db, const char *sql);
    ~SqlStatement();
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    // Why the preparation or the last step failed.
    const NotesError &error() const { return m_error; }

    SqlStatement &bind(int index, const QString &text);
    SqlStatement &bindBlob(int index, const QByteArray &bytes);
    SqlStatement &bind(int index, qint64 value);
    SqlStatement &bindNull(int index);

    // Steps once: true with a row to read; false when done or failed (error() tells).
    bool next();
    // Steps to the end and resets: for statements that return no rows.
    NotesError run();
    // Ready to run again; the bound values stay.
    void reset();

    bool isNull(int column) const;
    // Text as stored, NUL characters included.
    QString text(int column) const;
    // A text's UTF-8 as SQLite holds it, valid until the next step: no copy and no conversion.
    QByteArrayView utf8(int column) const;
    // A blob, or the UTF-8 of a text (rows written by other tools may hold RTF as text).
    QByteArray bytes(int column) const;
    qint64 integer(int column) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    NotesError m_error;
};

// Runs statements that return no rows, as a whole (schema steps, transactions).
NotesError execSql(sqlite3 *db, const char *sql);
// The first column of the first row as an integer, `fallback` when there is none.
qint64 queryInteger(sqlite3 *db, const char *sql, qint64 fallback = 0);
bool tableExists(sqlite3 *db, const char *name);
