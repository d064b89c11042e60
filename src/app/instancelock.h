#pragma once

#include <QString>

#include <memory>
#include <thread>

class QLockFile;

// One running notebook per data folder. The lock is the kernel's lock on the open file (flock):
// it goes with the process however the process ends, so a file left by a killed run or a
// power cut is never taken for a running program, whatever it holds. The file's text (the
// owner's process id, name and host, as QLockFile writes them, which earlier versions of the
// program read) is only a hint, and the start does not wait for the disk to keep it.
class TInstanceLock
{
public:
    enum class Result {
        Taken,
        HeldByAnother,
        Failed, // the file cannot be made or opened (a folder that cannot be written)
    };

    explicit TInstanceLock(QString path);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock &) = delete;
    TInstanceLock &operator=(const TInstanceLock &) = delete;

    Result tryLock();
    // The file was there before it was taken: the last run did not end cleanly.
    bool leftByAnEndedRun() const { return m_leftBehind; }
    // Makes the file outlast a power cut, on a worker: the next start then knows that this
    // run did not end cleanly. Nothing depends on it before the first frame.
    void keepThroughPowerCut();
    // Removes the file, then lets go; the next start finds no file.
    void unlock();

private:
    Result lockWithoutFlock();

    QString m_path;
    int m_fd = -1;
    bool m_leftBehind = false;
    std::thread m_keeper;
    // Where the file system has no flock: the lock of earlier versions, its hint synced.
    std::unique_ptr<QLockFile> m_fallback;
};
