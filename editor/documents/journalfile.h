#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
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
// within one batch interval (half a second), or at once on flush(). Typing
// never waits for the disk. The file is locked (flock) while it is kept, so
// another window on the same document neither offers it back nor writes it
// too; a journal locked elsewhere is given up silently.
//
// What a failed write or sync left in the file cannot be trusted: the system
// may have dropped those bytes while calling them clean, and a later sync
// that succeeds would not write them again. So the writer keeps in memory
// every byte that is not yet known to be on the disk, and after any failure
// cuts the file back to the bytes that are and writes the rest again, before
// anything new, until a sync succeeds; it tries again one batch interval
// later even without new records. What is on the disk is therefore always
// the journal's first bytes, complete up to its last successful sync.
class JournalWriter
{
public:
    static constexpr std::chrono::milliseconds kBatch{500};

    // `batch`: how long records wait for more to go with them.
    explicit JournalWriter(std::chrono::milliseconds batch = kBatch);
    ~JournalWriter(); // writes what is pending; the journal stays

    bool isOpen() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // Called on the writer's thread when the journal stops reaching the
    // disk (the error's errno) and when it reaches it again after that (0).
    // It must not call the writer.
    using Listener = std::function<void(int error)>;
    void setListener(Listener listener);

    // A new journal at `path` that starts with `header` (one written before
    // there is replaced).
    void start(const QString &path, const QByteArray &header);
    // The journal at `path` goes on after its first `keep` bytes; what
    // follows them is cut off.
    void resume(const QString &path, qsizetype keep);
    void append(const QByteArray &record);
    // Waits until everything handed over has been written, or has failed
    // to be.
    void flush();
    // Stops the journal and deletes its file (only one it made or took).
    void discard();

private:
    void run();
    void writeOut(QByteArray bytes);
    // 0, or the errno of what failed.
    int openFile();
    int putOnDisk();
    void closeFile();
    void tell(int error);

    QString m_path; // the GUI thread's view: the journal being kept

    // The file, with the thread that writes it.
    std::mutex m_fileMutex;
    QString m_filePath;
    int m_fd = -1;
    bool m_created = false; // the file is made when missing
    qint64 m_durable = 0; // the file's first bytes known to be on the disk
    QByteArray m_unsynced; // the bytes that follow them, handed over
    bool m_cutFirst = true; // the file may hold untrusted bytes after m_durable
    bool m_givenUp = false; // locked by another writer, or gone
    bool m_owned = false; // the file was made or taken (and locked) here
    bool m_failing = false; // the last attempt failed (and that was told)
    Listener m_listener;

    // What waits to be written.
    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    QByteArray m_pending;
    quint64 m_flushAsked = 0;
    quint64 m_flushDone = 0;
    bool m_behind = false; // bytes handed over are not on the disk
    bool m_stop = false;
    const std::chrono::milliseconds m_batch;

    std::thread m_thread;
};
