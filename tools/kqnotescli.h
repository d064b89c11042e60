#pragma once

// What every kqnotes command shares: its one line on stderr and its reading of a date.

#include "datearg.h"

#include <QDate>
#include <QString>

#include <cstdio>
#include <optional>

namespace KqNotesCli
{

// "kqnotes: …" on stderr, then `status` for the command to return. stdout stays empty, so a
// script reads only what a command found.
inline int tell(const QString &line, int status)
{
    std::fprintf(stderr, "kqnotes: %s\n", line.toUtf8().constData());
    return status;
}
// A usage or database error: exit status 2.
inline int fail(const QString &reason)
{
    return tell(reason, 2);
}
// Nothing found or nothing to write: exit status 1.
inline int nothing(const QString &what)
{
    return tell(what, 1);
}

// YYYY-MM-DD, or nullopt with *problem saying what is wrong with it.
inline std::optional<QDate> dateArgument(const QString &text, QString *problem)
{
    std::string why;
    const std::optional<DateArg> arg = ParseDateArg(text.toStdString(), 1, 9999, &why);
    if (!arg) {
        *problem = QString::fromStdString(why);
        return std::nullopt;
    }
    return QDate(arg->year, arg->month, arg->day);
}

} // namespace KqNotesCli
