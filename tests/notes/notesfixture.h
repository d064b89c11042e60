#pragma once

// A notes database in a temporary folder, made at a chosen schema version from the built-in
// script (version 0: the original table alone, as the previous program shipped it), with a
// connection of its own.

#include "notesschema.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QVariant>

class NotesFixture
{
public:
    explicit NotesFixture(int version = TNotesSchema::currentVersion())
        : connection(QStringLiteral("fixture-") + QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path());
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("pragma journal_mode = wal"));
        // A test database need not outlive a power cut; each commit would wait for the disk.
        q.exec(QStringLiteral("pragma synchronous = off"));
        for (const TNotesSchema::Step &step : TNotesSchema::parse(TNotesSchema::builtInScript())) {
            if (step.version > version) break;
            for (const QString &sql : step.statements)
                if (!q.exec(sql)) qWarning() << q.lastError().text() << sql;
            q.exec(QStringLiteral("pragma user_version = %1").arg(step.version));
        }
    }
    ~NotesFixture()
    {
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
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
    void addNote(const QString &key, const QString &plain, const QByteArray &rtf = {})
    {
        QVERIFY(exec(QStringLiteral("insert into tb_NewKQ (YearMonthStr, Content, ContentBak) "
                                    "values (?, ?, ?)"),
                     {key, rtf.isEmpty() ? plain.toUtf8() : rtf, plain}));
    }

    QTemporaryDir dir;
    QString connection;
};
