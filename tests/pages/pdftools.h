#pragma once

// poppler-utils on a PDF file: its page count, its fonts, its text.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QString popplerRun(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int pdfPages(const QString &path)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                                             QRegularExpression::MultilineOption)
                                              .match(popplerRun(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The font rows of pdffonts whose "emb" column is not "yes"; the whole output when it has no
// rows at all.
inline QStringList fontsNotEmbedded(const QString &path)
{
    const QStringList lines =
        popplerRun(QStringLiteral("pdffonts"), {path}).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() < 3) return lines;
    // The columns are fixed-width under a dashed rule; "emb" is the one after "encoding".
    const qsizetype emb = lines[0].indexOf(QStringLiteral("emb"));
    QStringList bad;
    for (const QString &row : lines.mid(2))
        if (row.mid(emb, 3) != QLatin1String("yes")) bad.append(row);
    return bad;
}

inline QString pdfText(const QString &path)
{
    return popplerRun(QStringLiteral("pdftotext"),
                      {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
}
