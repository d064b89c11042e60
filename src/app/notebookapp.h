#pragma once

#include <QString>

#include <functional>
#include <memory>

class NotesDatabase;
class TInstanceLock;
class QWidget;
class Services;
class TMainFrm;
class TNoteStore;
class TBackgroundCheck;
class TIndexBuilder;
class WeekPrefetch;
struct NotesError;

// The program: its data module and its windows, created in a fixed order and kept until exit.
// Tests create one on a temporary program folder and drive the real window.
class TNotebookApp
{
public:
    enum class Outcome {
        Running,        // the windows exist; show MainFrm and run the loop
        AlreadyRunning, // another instance works on this data folder
        DatabaseFailed, // "配置文件加载失败，请重试！" was shown
        Refused,        // the start-up password check failed or was cancelled
    };

    // With the running desktop's services, owned by the program.
    TNotebookApp();
    // With services of the caller's, which must outlive the program (tests).
    explicit TNotebookApp(Services &services);
    ~TNotebookApp();
    TNotebookApp(const TNotebookApp &) = delete;
    TNotebookApp &operator=(const TNotebookApp &) = delete;

    // The application title and the font substitutions; once, after the QApplication exists.
    static void initApplication();

    // Steps 2 and 3 of the program entry: the data module, then the windows.
    Outcome start();

    TMainFrm *MainFrm() const { return m_mainFrm.get(); }
    // The notes database; null before start() opened it.
    NotesDatabase *notes() const { return m_notes.get(); }
    Services &services() const { return m_services; }

    // Whether this start read the whole database before the window (a run before it ended
    // without closing it); otherwise a background check follows the window.
    bool checkedAtStart() const { return m_checkAtStart; }
    // The background check, while it runs; null before the window and after a check at start.
    TBackgroundCheck *backgroundCheck() const { return m_check.get(); }
    // Indexes the notes that search reads whole (all of them after an upgrade), after the
    // window; null before it.
    TIndexBuilder *indexBuilder() const { return m_indexer.get(); }

    static QString lockFilePath();
    static QString databasePath();

    // The notes database is damaged: offers the backup window, the copy with the latest notes
    // chosen; the chosen copy takes the damaged file's place (kept beside it as
    // UserData.db.damaged-…) and the days the damaged file still reads are put back. Tells the
    // outcome, also a refusal. True when a backup took the damaged file's place; notes() is then
    // open on it, unless that failed. An open connection is closed first, so whatever showed the
    // old notes must reload.
    bool offerRecovery(QWidget *owner = nullptr);

private:
    // Opens the notes database; on failure says why in the user's terms, offering a backup only
    // for real damage and another try for a busy file. False when the program cannot go on.
    bool openNotes();
    // The windows and their services on the open database.
    Outcome createWindows();
    void startBackgroundCheck();
    void startIndexBuilder();
    // The background check found damage in the running notebook: the same offer as at start,
    // with the windows made again on what was restored.
    void offerRecoveryWhileRunning(const NotesError &error);
    bool m_checkAtStart = true;
    // Declared in creation order, so that they are released in reverse.
    std::unique_ptr<Services> m_ownServices;
    Services &m_services;
    std::unique_ptr<TInstanceLock> m_lock;
    std::unique_ptr<NotesDatabase> m_notes;
    // From the database's open until the window's first load takes it.
    std::unique_ptr<WeekPrefetch> m_prefetch;
    std::unique_ptr<TNoteStore> m_store;
    std::unique_ptr<TMainFrm> m_mainFrm;
    std::unique_ptr<TBackgroundCheck> m_check;
    // Released first: its worker reports to the window's find panel.
    std::unique_ptr<TIndexBuilder> m_indexer;
};
