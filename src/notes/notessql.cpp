#include "notessql.h"

#include <sqlite3.h>

#include <utility>

bool NotesError::isDamage() const
{
    const int p = primary();
    return p == SQLITE_CORRUPT || p == SQLITE_NOTADB || code == NotSqlite;
}

NotesError NotesError::sqlite(int code, sqlite3 *db)
{
    const char *text =
        db && sqlite3_extended_errcode(db) == code ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return {code, QString::fromUtf8(text) + QStringLiteral(" (%1)").arg(code)};
}

SqlStatement::SqlStatement(sqlite3 *db, const char *sql) : m_db(db)
{
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_error = NotesError::sqlite(sqlite3_extended_errcode(db), db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_stmt);
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_error(std::move(other.m_error))
{
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

SqlStatement &SqlStatement::bind(int index, const QString &text)
{
    if (m_stmt)
        sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * sizeof(char16_t)),
                            SQLITE_TRANSIENT);
    return *this;
}

SqlStatement &SqlStatement::bindBlob(int index, const QByteArray &bytes)
{
    // A null QByteArray would bind NULL; an empty note is an empty blob as before.
    if (m_stmt)
        sqlite3_bind_blob(m_stmt, index, bytes.constData() ? bytes.constData() : "",
                          int(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

SqlStatement &SqlStatement::bind(int index, qint64 value)
{
    if (m_stmt) sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

SqlStatement &SqlStatement::bindNull(int index)
{
    if (m_stmt) sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool SqlStatement::next()
{
    if (!m_stmt) return false;
    m_error = {};
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    m_error = NotesError::sqlite(sqlite3_extended_errcode(m_db), m_db);
    sqlite3_reset(m_stmt);
    return false;
}

NotesError SqlStatement::run()
{
    if (!m_stmt) return m_error;
    while (next()) {
    }
    NotesError error = m_error;
    sqlite3_reset(m_stmt);
    return error;
}

void SqlStatement::reset()
{
    if (m_stmt) sqlite3_reset(m_stmt);
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString SqlStatement::text(int column) const
{
    const auto *data = static_cast<const char16_t *>(sqlite3_column_text16(m_stmt, column));
    const int bytes = sqlite3_column_bytes16(m_stmt, column);
    return data ? QString::fromUtf16(data, bytes / 2) : QString();
}

QByteArrayView SqlStatement::utf8(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

QByteArray SqlStatement::bytes(int column) const
{
    if (sqlite3_column_type(m_stmt, column) == SQLITE_TEXT) {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
    }
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return data ? QByteArray(data, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

qint64 SqlStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

NotesError execSql(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    NotesError error;
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db);
        error = {code, QString::fromUtf8(message ? message : sqlite3_errstr(code)) +
                           QStringLiteral(" (%1)").arg(code)};
    }
    sqlite3_free(message);
    return error;
}

qint64 queryInteger(sqlite3 *db, const char *sql, qint64 fallback)
{
    SqlStatement query(db, sql);
    return query.next() ? query.integer(0) : fallback;
}

bool tableExists(sqlite3 *db, const char *name)
{
    SqlStatement query(db, "select 1 from sqlite_master where name = ?");
    query.bind(1, QString::fromUtf8(name));
    return query.next();
}
