#pragma once

#include <QStringList>

#include <optional>

// kqnotes' commands for the kept days (anniversaries, ics, remind); nullopt for another
// command. They read and write only the tables of the kept days and of the reminders sent,
// never the notes.
std::optional<int> RunAnniversaryCommand(const QString &command, const QStringList &args,
                                         const QString &database);
