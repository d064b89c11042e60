#pragma once

// Notes in memory in place of the database: a key can be made to fail on read, and every
// save can be made to fail as on a full disk.

#include "notestore.h"

#include <QHash>
#include <QStringList>
#include <sqlite3.h>

class MemoryStore : public TNoteStore
{
public:
    MemoryStore() = default;
    ReadResult readNote(const QString &key) override
    {
        ++reads;
        if (failingKeys.contains(key)) return {false, {}, NotesError::sqlite(SQLITE_IOERR)};
        return {true, notes.value(key), {}};
    }
    std::array<NotesError, 6> saveWeek(const std::array<Slot, 6> &week) override
    {
        ++saves;
        std::array<NotesError, 6> errors;
        for (int i = 0; i < 6; ++i) {
            if (failSaves)
                errors[i] = NotesError::sqlite(SQLITE_FULL);
            else if (!week[i].keep)
                plain[week[i].key] = week[i].plainText;
        }
        return errors;
    }
    QHash<QString, QByteArray> notes;
    QHash<QString, QString> plain;
    QStringList failingKeys;
    bool failSaves = false;
    int reads = 0;
    int saves = 0;
};
