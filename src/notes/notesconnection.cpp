#include "notesconnection.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace
{
// Mapping the file lets a scan of all notes read the pages in place rather than copy each
// through a read call: about half the time of a one-character search of a large notebook.
constexpr qint64 kMmapBytes = qint64(1) << 30;
} // namespace

namespace NotesConnection
{

std::optional<QString> openReadOnly(const QString &name, const QString &path)
{
    if (!QFileInfo(path).isFile()) return QStringLiteral("missing: %1").arg(path);
    std::optional<QString> error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?mode=ro"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            query.exec(QStringLiteral("pragma mmap_size = %1").arg(kMmapBytes));
            // Opening is lazy: the first read tells a damaged or foreign file.
            if (!query.exec(QStringLiteral(
                    "select YearMonthStr, Content, ContentBak from tb_NewKQ limit 0"))) {
                error = errorText(query);
            }
        }
    }
    if (error) close(name);
    return error;
}

void close(const QString &name)
{
    if (!QSqlDatabase::contains(name)) return;
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

QString errorText(const QSqlQuery &query)
{
    return errorText(query.lastError());
}

} // namespace NotesConnection
