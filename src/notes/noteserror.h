#pragma once

#include <QString>

struct sqlite3;

// A failure of the notes library: SQLite's extended result code, or one of the library's own
// codes, which lie above every SQLite code. `detail` is for tooltips and logs; what the user
// reads is made from the code (StoreErrorReason).
struct NotesError {
    enum Own : int {
        Missing = 0x10000, // no file at the path
        NotAFile,          // a folder, a FIFO …
        NoAccess,          // the file cannot be read (permission)
        NotSqlite,         // no SQLite header (an empty file included)
        NotNotes,          // an SQLite database without the notes table
        NewerSchema,       // made by a newer version of the program
        Failed,            // anything else of the library's own (a copy, a rename)
    };

    int code = 0; // 0: no error
    QString detail;

    explicit operator bool() const { return code != 0; }
    bool isEmpty() const { return code == 0; }
    void clear() { *this = {}; }
    // SQLite's primary result code (SQLITE_BUSY for SQLITE_BUSY_SNAPSHOT …); own codes as they are.
    int primary() const { return code < Missing ? code & 0xff : code; }
    // Real damage, for which a backup may be offered; never a busy, locked or unreadable file.
    bool isDamage() const;

    // The connection's last error when `db` is set (it names the cause), SQLite's text of the
    // code otherwise.
    static NotesError sqlite(int code, sqlite3 *db = nullptr);
    static NotesError own(int code, QString detail) { return {code, std::move(detail)}; }
};
