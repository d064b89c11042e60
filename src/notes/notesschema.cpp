#include "notesschema.h"

#include "noteindex.h"
#include "notesconnection.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

extern const char *const kNotesSchemaScript; // generated from data/schema.sql

namespace
{

constexpr int kSearchIndexVersion = 1;
constexpr int kVersionTableVersion = 2;
constexpr int kStaleListVersion = 3;

std::optional<QString> runAll(QSqlDatabase &db, const QStringList &statements)
{
    QSqlQuery query(db);
    for (const QString &sql : statements)
        if (!query.exec(sql))
            return NotesConnection::errorText(query) + QStringLiteral(": ") + sql.simplified();
    return std::nullopt;
}

bool tableExists(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select 1 from sqlite_master where name = ?"));
    query.bindValue(0, name);
    return query.exec() && query.next();
}

} // namespace

QList<TNotesSchema::Step> TNotesSchema::parse(const QString &script)
{
    static const QRegularExpression versionLine(QStringLiteral("^--\\s*version\\s+(\\d+)\\s*$"));
    static const QRegularExpression triggerStart(QStringLiteral("^create\\s+trigger\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression triggerEnd(QStringLiteral("^end\\s*;$"),
                                               QRegularExpression::CaseInsensitiveOption);
    QList<Step> steps{Step{}};
    QString statement;
    for (const QString &raw : script.split(u'\n')) {
        const QString line = raw.trimmed();
        if (const QRegularExpressionMatch m = versionLine.match(line); m.hasMatch()) {
            steps.append(Step{m.captured(1).toInt(), {}});
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1String("--"))) continue;
        statement += raw + u'\n';
        const bool inTrigger = triggerStart.match(statement.trimmed()).hasMatch();
        if (inTrigger ? triggerEnd.match(line).hasMatch() : line.endsWith(u';')) {
            steps.last().statements.append(statement.trimmed());
            statement.clear();
        }
    }
    if (!statement.trimmed().isEmpty()) steps.last().statements.append(statement.trimmed());
    return steps;
}

const QString &TNotesSchema::builtInScript()
{
    static const QString script = QString::fromUtf8(kNotesSchemaScript);
    return script;
}

int TNotesSchema::currentVersion()
{
    static const int version = parse(builtInScript()).last().version;
    return version;
}

int TNotesSchema::version(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("pragma user_version")) && query.next()
               ? query.value(0).toInt()
               : 0;
}

bool TNotesSchema::hasSearchIndex(const QSqlDatabase &db)
{
    return version(db) >= kSearchIndexVersion && tableExists(db, QStringLiteral("tb_NewKQ_fts"));
}

bool TNotesSchema::hasVersionTable(const QSqlDatabase &db)
{
    return version(db) >= kVersionTableVersion && tableExists(db, QStringLiteral("tb_NoteVersion"));
}

bool TNotesSchema::hasStaleList(const QSqlDatabase &db)
{
    return version(db) >= kStaleListVersion && tableExists(db, QStringLiteral("tb_NoteStale"));
}

std::optional<QString> TNotesSchema::create(QSqlDatabase &db, const QString &script)
{
    const QList<Step> steps = parse(script);
    QSqlQuery control(db);
    if (!control.exec(QStringLiteral("begin immediate")))
        return NotesConnection::errorText(control);
    for (const Step &step : steps) {
        if (std::optional<QString> error = runAll(db, step.statements)) {
            control.exec(QStringLiteral("rollback"));
            return error;
        }
    }
    if (!control.exec(QStringLiteral("pragma user_version = %1").arg(steps.last().version)) ||
        !control.exec(QStringLiteral("commit"))) {
        const QString error = NotesConnection::errorText(control);
        control.exec(QStringLiteral("rollback"));
        return error;
    }
    return std::nullopt;
}

TNotesSchema::MigrationResult TNotesSchema::migrate(QSqlDatabase &db)
{
    MigrationResult result;
    result.from = result.reached = version(db);
    QSqlQuery control(db);
    for (const Step &step : parse(builtInScript())) {
        if (step.version <= result.reached) continue;
        // IMMEDIATE takes the write lock first: a read-only file fails here, before any work.
        if (!control.exec(QStringLiteral("begin immediate"))) {
            result.error = NotesConnection::errorText(control);
            return result;
        }
        std::optional<QString> error = runAll(db, step.statements);
        if (!error && !control.exec(QStringLiteral("pragma user_version = %1").arg(step.version)))
            error = NotesConnection::errorText(control);
        if (!error && !control.exec(QStringLiteral("commit")))
            error = NotesConnection::errorText(control);
        if (error) {
            control.exec(QStringLiteral("rollback"));
            result.error = *error;
            return result;
        }
        result.reached = step.version;
    }
    // Notes written since the last start, by this program or another. A database that cannot
    // be written keeps them stale: search then reads them whole.
    if (hasStaleList(db) && control.exec(QStringLiteral("select 1 from tb_NoteStale limit 1")) &&
        control.next() && (control.finish(), control.exec(QStringLiteral("begin immediate")))) {
        if (!TNoteIndex(db).catchUp(-1) && control.exec(QStringLiteral("commit"))) return result;
        control.exec(QStringLiteral("rollback"));
    }
    return result;
}
