#pragma once

// A notebook of notes with rich text, in a temporary notes database (see notesfixture.h), and
// the notes as the tests expect them back.

#include "notesfixture.h"
#include "pagenotes.h"
#include "rtfcodec.h"

#include <QColor>
#include <QDate>
#include <QMap>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

// RTF of lines, each written in the format the callback gives for its index.
inline QByteArray richText(const QStringList &lines)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) cursor.insertBlock();
        QTextCharFormat format;
        if (i % 4 == 1) format.setFontWeight(QFont::Bold);
        if (i % 4 == 2) {
            format.setFontItalic(true);
            format.setForeground(QColor(0xc0, 0x10, 0x10));
        }
        if (i % 4 == 3) format.setFontUnderline(true);
        cursor.insertText(lines[i], format);
    }
    return Rtf::write(doc);
}

struct Notebook : NotesFixture {
    QMap<QDate, QString> texts; // what each day with a note holds, lines joined by "\n"

    void add(const QDate &day, const QStringList &lines)
    {
        addNote(day.toString(QStringLiteral("yyyyMMdd")), lines.join(QStringLiteral("\r\n")),
                richText(lines));
        texts.insert(day, lines.join(u'\n'));
    }

    // Notes on some days of each year in [first, last], on weekdays and Saturdays, with
    // characters Markdown and HTML treat specially.
    void fill(int first, int last, int every = 5)
    {
        for (QDate day(first, 1, 1); day.year() <= last; day = day.addDays(every)) {
            if (day.dayOfWeek() == Qt::Sunday) continue;
            const QString tag = day.toString(QStringLiteral("yyyyMMdd"));
            add(day,
                {QStringLiteral("记事%1：开会讨论项目进度").arg(tag),
                 QStringLiteral("重点 *星号* _下划线_ #%1 <b>标签</b> & [链接](x)").arg(tag),
                 QStringLiteral("彩色的一行 %1").arg(tag), QStringLiteral("结束 %1").arg(tag)});
        }
    }

    sqlite3 *handle() { return notes().handle(); }
};
