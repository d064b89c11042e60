#pragma once

// A notes database in a temporary folder, made at a chosen schema version from the built-in
// script (version 0: the original table alone, as the previous program shipped it). Checks read
// it through Qt SQL, an independent client; the library under test works on notes().

#include "noteindex.h"
#include "notesdatabase.h"
#include "notesschema.h"
#include "notessql.h"

#include <QDir>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

class NotesFixture
{
public:
    explicit NotesFixture(int version = TNotesSchema::currentVersion())
        : connection(QStringLiteral("fixture-") + QUuid::createUuid().toString())
    {
        sqlite3 *made = nullptr;
        sqlite3_open(QFile::encodeName(path()).constData(), &made);
        execSql(made, "pragma journal_mode = wal");
        for (const TNotesSchema::Step &step : TNotesSchema::parse(TNotesSchema::builtInScript())) {
            if (step.version > version) break;
            if (const NotesError e = execSql(made, step.sql.toUtf8().constData()))
                qWarning() << e.detail;
            execSql(made, QByteArray("pragma user_version = ") + QByteArray::number(step.version));
        }
        sqlite3_close(made);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path());
        db.open();
        // A test database need not outlive a power cut; each commit would wait for the disk.
        QSqlQuery(db).exec(QStringLiteral("pragma synchronous = off"));
    }
    ~NotesFixture()
    {
        m_notes.close();
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
    // The library's connection, opened at the first use as the file stands (no migration).
    NotesDatabase &notes()
    {
        if (!m_notes.isOpen()) {
            const NotesError e =
                m_notes.open(path(), NotesDatabase::Mode::ReadWrite, NotesDatabase::KeepSchema);
            if (e) qWarning() << "notes():" << e.detail;
            execSql(m_notes.handle(), "pragma synchronous = off");
        }
        return m_notes;
    }
    NotesFixture(const NotesFixture &) = delete;
    NotesFixture &operator=(const NotesFixture &) = delete;

    QString path() const { return dir.filePath(QStringLiteral("UserData.db")); }
    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }

    bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec()) {
            qWarning() << q.lastError().text() << sql;
            return false;
        }
        return true;
    }
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    // A note as the notebook finds it at its start: indexed, where the database has the index.
    void addNote(const QString &key, const QString &plain, const QByteArray &rtf = {})
    {
        QVERIFY(exec(QStringLiteral("insert into tb_NewKQ (YearMonthStr, Content, ContentBak) "
                                    "values (?, ?, ?)"),
                     {key, rtf.isEmpty() ? plain.toUtf8() : rtf, plain}));
        if (TNoteIndex::keptLazily(notes().handle())) {
            const NotesError error = TNoteIndex(notes().handle()).catchUp(-1);
            QVERIFY2(!error, qPrintable(error.detail));
        }
    }

    int staleCount() { return value(QStringLiteral("select count(*) from tb_NoteStale")).toInt(); }

    // Empty when the full-text index holds what the notes and the stale list say it holds: for
    // each row its ContentBak, for a stale note the text it was indexed with (or nothing).
    // Compared trigram by trigram over every text involved and the `extra` ones (texts that
    // should be gone), by rowid.
    QString indexMismatch(const QStringList &extra = {})
    {
        QMap<qint64, QString> expected;
        QStringList texts = extra;
        QSqlQuery q(db());
        q.exec(QStringLiteral("select ID, ContentBak from tb_NewKQ"));
        while (q.next())
            expected.insert(q.value(0).toLongLong(), q.value(1).toString());
        if (TNoteIndex::keptLazily(notes().handle())) {
            q.exec(QStringLiteral("select NoteID, InIndex, Indexed from tb_NoteStale"));
            while (q.next()) {
                if (q.value(1).toBool())
                    expected.insert(q.value(0).toLongLong(), q.value(2).toString());
                else
                    expected.remove(q.value(0).toLongLong());
                texts.append(q.value(2).toString());
            }
        }
        texts += expected.values();
        QSet<QString> trigrams;
        for (const QString &text : texts) {
            const QList<uint> chars = text.toLower().toUcs4();
            for (qsizetype i = 0; i + 3 <= chars.size(); ++i)
                trigrams.insert(QString::fromUcs4(
                    reinterpret_cast<const char32_t *>(chars.constData() + i), 3));
        }
        for (const QString &trigram : trigrams) {
            QList<qint64> want, have;
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                if (it.value().contains(trigram, Qt::CaseInsensitive)) want.append(it.key());
            q.prepare(QStringLiteral(
                "select rowid from tb_NewKQ_fts where tb_NewKQ_fts match ? order by rowid"));
            q.bindValue(0, u'"' + QString(trigram).replace(u'"', QStringLiteral("\"\"")) + u'"');
            if (!q.exec()) return q.lastError().text();
            while (q.next())
                have.append(q.value(0).toLongLong());
            if (have != want)
                return QStringLiteral("\"%1\": index has %2, notes say %3")
                    .arg(trigram, QDebug::toString(have), QDebug::toString(want));
        }
        return {};
    }

    QTemporaryDir dir;
    QString connection;

private:
    NotesDatabase m_notes;
};
