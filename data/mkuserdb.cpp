// Build-time tool: makes an empty notes database from schema.sql.
//   kq_mkuserdb SCHEMA.sql OUTPUT.db
// An existing OUTPUT is never touched: a build folder is a program folder, and its database
// may hold a user's notes.

#include "notesschema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace
{
int fail(const QString &message)
{
    std::fprintf(stderr, "kq_mkuserdb: %s\n", qPrintable(message));
    return 1;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return fail(QStringLiteral("usage: kq_mkuserdb SCHEMA.sql OUTPUT.db"));
    const QString schemaPath = args[1];
    const QString output = QFileInfo(args[2]).absoluteFilePath();
    if (QFileInfo::exists(output)) return 0;

    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly)) return fail(schema.errorString() + u' ' + schemaPath);
    const QString text = QString::fromUtf8(schema.readAll());
    if (!QDir().mkpath(QFileInfo(output).absolutePath()))
        return fail(QStringLiteral("cannot make the folder of ") + output);

    // Built beside the target and renamed into place, so that an interrupted build never
    // leaves half a database that the program would then refuse.
    const QString temp = output + QStringLiteral(".new");
    QFile::remove(temp);
    QString error;
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(temp).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (!ok) error = QString::fromUtf8(sqlite3_errmsg(db));
    if (ok)
        if (const NotesError problem = TNotesSchema::create(db, text)) {
            ok = false;
            error = problem.detail;
        }
    sqlite3_close_v2(db);
    if (!ok) {
        QFile::remove(temp);
        return fail(error);
    }
    if (QFileInfo::exists(output) || !QFile::rename(temp, output)) {
        QFile::remove(temp);
        return QFileInfo::exists(output) ? 0 : fail(QStringLiteral("cannot write ") + output);
    }
    return 0;
}
