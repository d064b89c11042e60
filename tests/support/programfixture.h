/*
 * Builds on TempProgramFolder by copying the pristine database into Data/UserData.db unless told
 * not to, and lets a test write or read that file over Qt SQL. Each exec or rows call opens a
 * fresh, uniquely named connection and drops it afterwards, so none stays open between calls.
 */
#pragma once

// A temporary program folder with the shipped empty database, and a second connection that
// reads the database as another program would.

#include "tempprogramfolder.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <optional>

struct NoteRow {
    QString key;
    QByteArray content;
    QString plain;
};

class ProgramFixture : public TempProgramFolder
{
public:
    explicit ProgramFixture(bool withDatabase = true)
    {
        if (withDatabase) QFile::copy(QStringLiteral(KQ_PRISTINE_DB), database());
    }

    QString database() const { return dir.filePath(QStringLiteral("Data/UserData.db")); }

    // Runs statements on a connection of its own; false with the error in lastError.
    bool exec(const QStringList &statements)
    {
        return withConnection([&](QSqlDatabase &db) {
            QSqlQuery q(db);
            // Statements run in order and stop at the first failure; those already run stay
            // applied.
            for (const QString &sql : statements)
                if (!q.exec(sql)) {
                    lastError = q.lastError().text();
                    return false;
                }
            return true;
        });
    }

    QList<NoteRow> rows()
    {
        QList<NoteRow> result;
        withConnection([&](QSqlDatabase &db) {
            QSqlQuery q(db);
            // A failed query leaves the list empty, and rows still returns it.
            q.exec(QStringLiteral("select YearMonthStr, Content, ContentBak from tb_NewKQ "
                                  "order by rowid"));
            while (q.next())
                result.append(
                    {q.value(0).toString(), q.value(1).toByteArray(), q.value(2).toString()});
            return true;
        });
        return result;
    }

    std::optional<NoteRow> row(const QString &key)
    {
        // With duplicate keys, the first row in rowid order is returned.
        for (const NoteRow &r : rows())
            if (r.key == key) return r;
        return std::nullopt;
    }

    QString lastError;

private:
    template <typename F> bool withConnection(F &&f)
    {
        // The inner scope ends the QSqlDatabase copy before removeDatabase, which Qt needs to drop
        // the connection without a warning.
        const QString name = QUuid::createUuid().toString();
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(database());
            ok = db.open() && f(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }
};
