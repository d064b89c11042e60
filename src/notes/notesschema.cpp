#include "notesschema.h"

#include "notessql.h"

#include <optional>

#include <sqlite3.h>

extern const char *const kNotesSchemaScript; // generated from data/schema.sql

namespace
{

constexpr int kSearchIndexVersion = 1;
constexpr int kVersionTableVersion = 2;
constexpr int kStaleListVersion = 3;
constexpr int kIdentityVersion = 4;

// Runs one step and records its version, all or nothing.
NotesError runStep(sqlite3 *db, const TNotesSchema::Step &step)
{
    // IMMEDIATE takes the write lock first: a read-only file fails here, before any work.
    if (NotesError e = execSql(db, "begin immediate")) return e;
    NotesError error = execSql(db, step.sql.toUtf8().constData());
    if (!error)
        error =
            execSql(db, QByteArray("pragma user_version = ") + QByteArray::number(step.version));
    if (!error) error = execSql(db, "commit");
    if (error) execSql(db, "rollback");
    return error;
}

// The N of a "-- version N" line, read by hand: a regular expression costs a command-line
// search more than the rest of opening the notes.
std::optional<int> versionLine(const QString &text)
{
    const QStringView line = QStringView(text).trimmed();
    const auto blank = [&](qsizetype at) {
        return at < line.size() && (line[at] == u' ' || (line[at] >= u'\t' && line[at] <= u'\r'));
    };
    if (!line.startsWith(u"--")) return std::nullopt;
    qsizetype at = 2;
    while (blank(at))
        ++at;
    if (!line.sliced(at).startsWith(u"version")) return std::nullopt;
    at += 7;
    if (!blank(at)) return std::nullopt;
    while (blank(at))
        ++at;
    const qsizetype digits = at;
    while (at < line.size() && line[at] >= u'0' && line[at] <= u'9')
        ++at;
    if (at == digits) return std::nullopt;
    const QStringView number = line.sliced(digits, at - digits);
    while (blank(at))
        ++at;
    if (at != line.size()) return std::nullopt;
    return number.toInt();
}

} // namespace

QList<TNotesSchema::Step> TNotesSchema::parse(const QString &script)
{
    QList<Step> steps{Step{}};
    for (const QString &line : script.split(u'\n')) {
        if (const std::optional<int> version = versionLine(line))
            steps.append(Step{*version, {}});
        else
            steps.last().sql += line + u'\n';
    }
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

int TNotesSchema::version(sqlite3 *db)
{
    return int(queryInteger(db, "pragma user_version"));
}

bool TNotesSchema::hasSearchIndex(sqlite3 *db)
{
    const int v = version(db);
    if (v < kSearchIndexVersion || !tableExists(db, "tb_NewKQ_fts")) return false;
    // Before the stale list, an upgrade that stopped after the index step left notes the index
    // lacks and nothing that names them: the index serves only once it has every row.
    return v >= kStaleListVersion ||
           !queryInteger(db, "select exists (select 1 from tb_NewKQ where ID not in "
                             "(select id from tb_NewKQ_fts_docsize))");
}

bool TNotesSchema::hasVersionTable(sqlite3 *db)
{
    return version(db) >= kVersionTableVersion && tableExists(db, "tb_NoteVersion");
}

bool TNotesSchema::hasStaleList(sqlite3 *db)
{
    return version(db) >= kStaleListVersion && tableExists(db, "tb_NoteStale");
}

bool TNotesSchema::hasIdentity(sqlite3 *db)
{
    return version(db) >= kIdentityVersion && tableExists(db, "tb_Identity");
}

NotesError TNotesSchema::create(sqlite3 *db, const QString &script)
{
    const QList<Step> steps = parse(script);
    QString all;
    for (const Step &step : steps)
        all += step.sql;
    all += QStringLiteral("pragma user_version = %1;\n").arg(steps.last().version);
    if (NotesError e = execSql(db, "begin immediate")) return e;
    NotesError error = execSql(db, all.toUtf8().constData());
    if (!error) error = execSql(db, "commit");
    if (error) execSql(db, "rollback");
    return error;
}

TNotesSchema::MigrationResult TNotesSchema::migrate(sqlite3 *db)
{
    MigrationResult result;
    result.from = result.reached = version(db);
    for (const Step &step : parse(builtInScript())) {
        if (step.version <= result.reached) continue;
        if ((result.error = runStep(db, step))) return result;
        result.reached = step.version;
    }
    return result;
}
