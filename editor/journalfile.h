#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Where the recovery journals live and how they are read, set aside and
// deleted: $XDG_STATE_HOME/tagwright/ (~/.local/state/tagwright/ without it),
// a folder of the user's own with mode 0700, files 0600, none of them ever
// opened through a link.
namespace JournalFiles {

QString directory();
// The journal of the document `name`: named after the file's name and a
// hash of its canonical path (its absolute path while it does not exist),
// so two documents never share one.
QString pathFor(const QString &name);
// The journal's bytes; nothing when there is no regular file of the user's
// own at `path` (a link, a folder, another user's file) or it cannot be read.
std::optional<QByteArray> read(const QString &path);
// Another window, of this run or another, keeps the journal at `path` now.
bool inUse(const QString &path);
// Renames the journal to a ".recovered-" name beside it that no file has;
// returns that name, or nothing when it could not.
std::optional<QString> moveAside(const QString &path);
void remove(const QString &path);

} // namespace JournalFiles

// Writes one journal at a time on a thread of its own: the editor hands it
// records, and what it was handed reaches the disk (written and fdatasync'ed)
// within half a second, or at once on flush(). Typing never waits for the
// disk. The file is locked (flock) while it is kept, so another window on
// the same document neither offers it back nor writes it too. A journal
// that cannot be created, locked or written is given up silently: the
// document is edited as before, without one.
class JournalWriter
{
public:
    JournalWriter();
    ~JournalWriter(); // writes what is pending; the journal stays

    bool isOpen() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // A new journal at `path` that starts with `header` (one written before
    // there is replaced).
    void start(const QString &path, const QByteArray &header);
    // The journal at `path` goes on after its first `keep` bytes; what
    // follows them is cut off.
    void resume(const QString &path, qsizetype keep);
    void append(const QByteArray &record);
    // Waits until everything handed over is on disk.
    void flush();
    // Stops the journal and deletes its file (only one it made or took).
    void discard();

private:
    void run();
    void writeOut(const QByteArray &bytes);
    bool openFile();
    void closeFile();

    QString m_path; // the GUI thread's view: the journal being kept

    // The file, with the thread that writes it.
    std::mutex m_fileMutex;
    QString m_filePath;
    int m_fd = -1;
    qsizetype m_resumeAt = -1; // -1: create anew
    bool m_failed = false;
    bool m_owned = false; // the file was made or taken (and locked) here

    // What waits to be written.
    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    QByteArray m_pending;
    quint64 m_flushAsked = 0;
    quint64 m_flushDone = 0;
    bool m_stop = false;

    std::thread m_thread;
};
