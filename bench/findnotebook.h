/*
 * Builds the notebook once per instance, in its constructor: the built-in schema is applied step
 * by step, the notes go in with one prepared insert inside a single transaction, and the search
 * index is caught up before the file is closed. The folder and the file go away with the object,
 * so a user must keep it alive while any program reads `path`.
 */
#pragma once

// A generated 20-year notebook (7,305 days of about 700 characters each) in a temporary folder,
// as the search benchmarks read it: "会" in about 5,000 of the notes, the other pieces in
// nearly all of them, the search index built.

#include "noteindex.h"
#include "notesschema.h"
#include "notessql.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

struct FindNotebook {
    static constexpr int kDays = 7305;
    // Pieces are picked at random until a note reaches 700 characters; only the first piece holds
    // "会".
    static inline const QStringList kPieces{
        QStringLiteral("上午开会"),       QStringLiteral("整理项目文档"),
        QStringLiteral("去银行办理业务"), QStringLiteral("晚上和家人吃饭"),
        QStringLiteral("复习英语单词"),   QStringLiteral("检查服务器日志"),
        QStringLiteral("Weekly report"),  QStringLiteral("买牛奶面包和水果")};
    QTemporaryDir dir;
    // Declared after `dir`, so the folder exists when this path is taken from it.
    QString path = dir.filePath(QStringLiteral("UserData.db"));
    FindNotebook()
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        execSql(db, "pragma journal_mode = wal");
        // Each step's version is written right after its SQL, so the file ends at the schema's
        // last version.
        for (const TNotesSchema::Step &step : TNotesSchema::parse(TNotesSchema::builtInScript())) {
            execSql(db, step.sql.toUtf8().constData());
            execSql(db, QByteArray("pragma user_version = ") + QByteArray::number(step.version));
        }
        execSql(db, "begin");
        {
            SqlStatement q(db, "insert into tb_NewKQ (YearMonthStr, Content, ContentBak) "
                               "values (?, ?, ?)");
            // A fixed seed: every instance, and so every run, gets the same notes.
            QRandomGenerator random(7305);
            for (int d = 0; d < kDays; ++d) {
                QString text;
                // "会" in about 5,000 of the 7,305 notes.
                const bool common = random.bounded(7305) < 5000;
                while (text.size() < 700) {
                    const QString &piece = kPieces[random.bounded(kPieces.size())];
                    // A note drawn as not common skips any piece with "会", so it never holds the
                    // character.
                    if (!common && piece.contains(u'会')) continue;
                    text += piece + (random.bounded(4) == 0 ? QStringLiteral("\r\n")
                                                            : QStringLiteral("，"));
                }
                // A common note that drew no such piece gets one at its end, so the count follows
                // `common` alone.
                if (common && !text.contains(u'会')) text += QStringLiteral("开会");
                // Day keys run from 2006-01-01 upward, yyyyMMdd: d = 0 gives 20060101. Content
                // holds the UTF-8 bytes as a blob, ContentBak the same text.
                q.bind(1, QDate(2006, 1, 1).addDays(d).toString(QStringLiteral("yyyyMMdd")))
                    .bindBlob(2, text.toUtf8())
                    .bind(3, text)
                    .run();
            }
        }
        execSql(db, "commit");
        // The index is completed here, before the benchmarks open the file, when the schema keeps
        // it lazily.
        if (TNoteIndex::keptLazily(db)) TNoteIndex(db).catchUp(-1);
        sqlite3_close(db);
    }
};
