#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// Lines of the kind people write in a week, Chinese with some Latin, for generated notebooks.
inline const QStringList &sampleLines()
{
    static const QStringList lines{QStringLiteral("上午九点项目例会，讨论本周进度"),
                                   QStringLiteral("给客户打电话确认订单和交货时间"),
                                   QStringLiteral("下午去银行办理业务，顺便交水电费"),
                                   QStringLiteral("晚上和家人吃饭，记得买水果"),
                                   QStringLiteral("复习英语单词 Weekly report"),
                                   QStringLiteral("整理项目文档，准备下周的演示材料"),
                                   QStringLiteral("检查服务器日志 deploy v2.3"),
                                   QStringLiteral("阅读两章新书，写读书笔记")};
    return lines;
}

// A note of about 2 KB of UTF-8 text, its lines ended by `lineEnd`.
inline QString sampleNoteText(QRandomGenerator &random, const QString &lineEnd)
{
    const QStringList &lines = sampleLines();
    QString text;
    while (text.toUtf8().size() < 2048)
        text += lines[random.bounded(lines.size())] + lineEnd;
    return text;
}
