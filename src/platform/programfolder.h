#pragma once

#include <QProcessEnvironment>
#include <QString>

// The program folder holds the notes and settings ("Data\UserData.db", "data\FormSize.ini",
// "source\DeskTopBG\Mix.bmp"). Every relative path of the program goes through ProgramPath, so
// that "Data" and "data" reach one folder on a file system that tells case apart.
//
// Where that folder is, is decided once, by dataLocation():
// - portable: the executable's folder holds a writable data folder ("Data" or "data"); that
//   folder and its neighbours are used, as in a build folder or an unpacked archive. A data
//   folder that holds a notes database but cannot be written (a notebook on a read-only medium,
//   or made read-only by its owner) stays portable: its notes are shown, read-only, unless it
//   is another user's and an install's seed can give this user a folder of their own;
// - installed: otherwise; the per-user folder $XDG_DATA_HOME/kqnotebook/
//   (~/.local/share/kqnotebook/), laid out the same way and seeded at the first start from the
//   read-only copy installed with the program (PREFIX/share/kqnotebook/seed/).
namespace ProgramFolder
{

enum class Mode { Portable, Installed };

struct Location {
    Mode mode = Mode::Portable;
    QString root; // the program folder, with a trailing '/'
    QString seed; // installed mode: the read-only files a new folder is made from
    // Portable mode: the data folder cannot be written; the notes can be read but not saved.
    bool readOnly = false;
};

// The decision itself, for an executable in executableDir under the environment env.
Location
locateDataFolder(const QString &executableDir,
                 const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
// The decision for the running program (decided once, then kept).
Location dataLocation();

// Makes an installed-mode folder that does not exist yet from location.seed: the whole seed,
// with an owner-only Data/. Either the folder is complete afterwards or nothing of it is left;
// a folder made before is left alone. Portable mode needs nothing. false with *error set
// (technical detail, for the log) when the folder cannot be made.
bool ensureDataFolder(const Location &location, QString *error = nullptr);

// The folder with a trailing '/': the override of setRoot, else dataLocation().root.
QString root();
// ensureDataFolder for the running program; true at once for a folder given to setRoot.
bool prepareRoot(QString *error = nullptr);
// Tests point the program at a temporary folder. An empty path restores the default.
void setRoot(const QString &folder);

// The notice for a data folder that cannot be written, naming the folder; empty when it can
// be written (or does not exist, which the database check reports).
QString unwritableNotice();

// Installed mode: the folder lies in a home that others may read, and it holds the notes, the
// week drawn as a picture and the backups. Makes the folder and every file with notes in it the
// owner's alone (0700 / 0600), also in a folder made by an older version, and makes what the
// program creates from now on the owner's alone too (the process's umask). Portable mode keeps
// what its owner chose. false with *error when a permission could not be set.
bool protectNotes(const Location &location, QString *error = nullptr);

// Turns a relative path written with '\' or '/' into an absolute path under root(). A first
// component "data" in any letter case becomes the data folder's own name.
QString path(const QString &relative);

} // namespace ProgramFolder
