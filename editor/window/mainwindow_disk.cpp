// What other programs do to the document's file: noticed by a watcher, when
// the window is activated and before every save.

#include "mainwindow.h"

#include "apptitle.h"
#include "textdocument.h"
#include "textview.h"
#include "questionbox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScopedValueRollback>
#include <QTimer>

#include <cerrno>
#include <utility>

namespace {

// Other programs write a file in pieces, or in a temporary file renamed
// over it: their notices come in bursts.
constexpr int kDiskSettleMs = 100;

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

void TForm1::createDiskWatch()
{
    m_diskWatcher = new QFileSystemWatcher(this);
    m_diskTimer = new QTimer(this);
    m_diskTimer->setSingleShot(true);
    m_diskTimer->setInterval(kDiskSettleMs);
    connect(m_diskWatcher, &QFileSystemWatcher::fileChanged, m_diskTimer, qOverload<>(&QTimer::start));
    connect(m_diskWatcher, &QFileSystemWatcher::directoryChanged, m_diskTimer, qOverload<>(&QTimer::start));
    connect(m_diskTimer, &QTimer::timeout, this, [this] {
        // Away from the window, or in another box, the user meets the
        // change when the window is activated again.
        if (isActiveWindow() && !QApplication::activeModalWidget())
            checkDiskChange();
        else
            watchDocument();
    });
}

void TForm1::watchDocument()
{
    // A file replaced by a rename, ours included, is a new file to watch;
    // the folder tells of a file made again where one was deleted.
    QStringList paths;
    if (const QFileInfo file(m_session.name()); !m_session.name().isEmpty()) {
        if (file.exists())
            paths << file.filePath();
        if (file.dir().exists())
            paths << file.absolutePath();
    }
    const QStringList watched = m_diskWatcher->files() + m_diskWatcher->directories();
    if (paths == watched)
        return;
    if (!watched.isEmpty())
        m_diskWatcher->removePaths(watched);
    if (!paths.isEmpty())
        m_diskWatcher->addPaths(paths);
}

void TForm1::checkDiskChange()
{
    if (m_checkingDisk || !m_activated)
        return;
    const QScopedValueRollback<bool> checking(m_checkingDisk, true);
    watchDocument();
    const KnownFile::Change change = m_session.file().unreportedDiskChange();
    if (change == KnownFile::Change::None)
        return;
    m_session.file().markDiskChangeReported();
    const QString name = quoted(m_session.name());

    if (change == KnownFile::Change::Deleted) {
        askQuestion(this, QMessageBox::Information, QStringLiteral("DeletedNotice"), AppTitle::get(),
                    QStringLiteral("Файл %1 удалён другой программой. Текст остаётся в редакторе; "
                                   "команда \"Сохранить\" запишет файл снова.")
                        .arg(name),
                    {{QStringLiteral("OK"), QStringLiteral("Ok")}}, 0, 0);
        return;
    }

    bool reload = false;
    if (m_unsavedEdits) {
        // Keeping the edits is the answer that loses nothing.
        reload =
            askQuestion(this, QMessageBox::Question, QStringLiteral("ReloadQuestion"), QStringLiteral("Подтверждение"),
                        QStringLiteral("Файл %1 изменён другой программой. Загрузить его заново? "
                                       "Несохранённые изменения будут потеряны.")
                            .arg(name),
                        {{QStringLiteral("&Загрузить заново"), QStringLiteral("Reload")},
                         {QStringLiteral("&Оставить мои изменения"), QStringLiteral("Keep")}},
                        1, 1)
            == 0;
    } else {
        reload =
            askQuestion(
                this, QMessageBox::Question, QStringLiteral("ReloadQuestion"), QStringLiteral("Подтверждение"),
                QStringLiteral("Файл %1 изменён другой программой. Загрузить его заново?").arg(name),
                {{QStringLiteral("&Да"), QStringLiteral("Yes")}, {QStringLiteral("&Нет"), QStringLiteral("No")}}, 0, 1)
            == 0;
    }
    if (reload)
        reloadDocument();
}

void TForm1::reloadDocument()
{
    // Read as Open reads it, backup copy included: the leaving question's
    // No then goes back to the file as reloaded. The caret stays where it
    // was, as far as the new text reaches.
    const qint64 position = m_document->position();
    if (!OpenDocument(m_session.name(), true))
        return;
    m_document->setPosition(qMin(position, m_document->length()));
    Editor->ensureCaretVisible();
    EditorChange(nullptr);
}

bool TForm1::confirmOverwrite(const QString &name)
{
    if (name != m_session.name() || m_session.file().diskChange() != KnownFile::Change::Changed)
        return true;
    // The answer tells the user of this change: not asked again on return
    // to the window.
    m_session.file().markDiskChangeReported();
    return askQuestion(
               this, QMessageBox::Question, QStringLiteral("OverwriteQuestion"), QStringLiteral("Подтверждение"),
               QStringLiteral("Файл %1 изменён другой программой. Перезаписать?").arg(quoted(name)),
               {{QStringLiteral("&Да"), QStringLiteral("Yes")}, {QStringLiteral("&Нет"), QStringLiteral("No")}}, 1, 1)
        == 0;
}

void TForm1::documentWritten()
{
    m_unsavedEdits = false;
    // The edits are in the file: the next journal starts from its text.
    discardJournal();
    if (std::exchange(m_journalBehind, false) && m_journalTrouble == ENOMEM) {
        m_journalTrouble = 0;
        m_journalTroubleTold = false;
    }
    m_journalFromEmpty = false;
    applyCaptionRule();
    watchDocument();
}
