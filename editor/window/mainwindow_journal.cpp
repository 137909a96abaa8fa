// The recovery journal: the user's unsaved edits, kept on disk while they
// are made, and offered back when the document is opened after a run that
// did not end.

#include "mainwindow.h"

#include "apptitle.h"
#include "editjournal.h"
#include "textdocument.h"
#include "textview.h"
#include "journalfile.h"
#include "questionbox.h"

#include <QApplication>
#include <QScopedValueRollback>

#include <cerrno>
#include <cstring>

namespace {

QString guillemets(const QString &name)
{
    return QStringLiteral("«") + name + QStringLiteral("»");
}

} // namespace

void TForm1::createJournal()
{
    m_journal = std::make_unique<JournalWriter>();
    m_journal->setListener([this](int error) {
        QMetaObject::invokeMethod(
            this, [this, error] { journalTrouble(error); }, Qt::QueuedConnection);
    });
    connect(m_document, &TextDocument::contentsChange, this, [this](qint64 position, qint64 removed, qint64 added) {
        // A document's text put in the editor is where a journal starts
        // from, not an edit in it.
        if (!m_replacingText)
            journalEdit(position, removed, added);
    });
}

QString TForm1::journalPath() const
{
    return JournalFiles::pathFor(m_session.name());
}

void TForm1::flushJournal()
{
    m_journal->flush();
}

void TForm1::setJournalOn(bool on)
{
    m_journalOn = on;
    if (!on)
        discardJournal();
}

void TForm1::journalEdit(qint64 position, qint64 removed, qint64 added)
{
    if (!m_journal || !m_journalOn || m_journalBlocked || m_journalBehind || m_session.name().isEmpty())
        return;
    // Called inside the edit, which stands whatever happens here.
    try {
        // The header tells the text before this first edit.
        if (!m_journal->isOpen())
            m_journal->start(journalPath(), EditJournal::encode(journalHeader(m_document->length() - added + removed)));
        m_journal->append(
            EditJournal::encodeEdit(position, removed, m_document->textBetween(position, position + added)));
    } catch (const std::bad_alloc &) {
        // An edit left out would make every later one apply to another
        // text: the journal stops here, and the user is told once the
        // edit is over.
        m_journalBehind = true;
        QMetaObject::invokeMethod(
            this, [this] { journalTrouble(ENOMEM); }, Qt::QueuedConnection);
    }
}

EditJournal::Header TForm1::journalHeader(qint64 baseLength) const
{
    EditJournal::Header header;
    header.baseLength = baseLength;
    header.base = m_journalFromEmpty ? EditJournal::Header::Base::Empty : EditJournal::Header::Base::FileText;
    header.path = m_session.name();
    const KnownFile &file = m_session.file().knownFile();
    if (file.stamp()) {
        header.fileExists = true;
        header.size = file.stamp()->size;
        header.modifiedNs = file.stamp()->modifiedNs;
    }
    header.hash = file.hash().value_or(QByteArray());
    return header;
}

void TForm1::journalTrouble(int error)
{
    m_journalTrouble = error;
    // Told once while it fails; told again when it fails after working.
    if (error == 0)
        m_journalTroubleTold = false;
    tellJournalTrouble();
}

void TForm1::tellJournalTrouble()
{
    if (m_journalTrouble == 0 || m_journalTroubleTold)
        return;
    // Away from the window, or in another box, the user is told on coming
    // back to it.
    if (!isActiveWindow() || QApplication::activeModalWidget())
        return;
    m_journalTroubleTold = true;
    askQuestion(this, QMessageBox::Warning, QStringLiteral("JournalTroubleNotice"), AppTitle::get(),
                QStringLiteral("Не удаётся записать журнал несохранённых изменений %1: %2. Пока это так, "
                               "изменения, не сохранённые в файл, пропадут при сбое программы или отключении "
                               "питания. Сохраните документ.")
                    .arg(guillemets(m_journal->path().isEmpty() ? JournalFiles::directory() : m_journal->path()),
                         QString::fromLocal8Bit(std::strerror(m_journalTrouble))),
                {{QStringLiteral("OK"), QStringLiteral("Ok")}}, 0, 0);
}

void TForm1::discardJournal()
{
    m_journal->discard();
}

void TForm1::offerRecovery()
{
    const QString path = journalPath();
    // Another window keeps it: its edits are not this one's to take, and
    // this one keeps none beside it.
    if (JournalFiles::inUse(path)) {
        m_journalBlocked = true;
        return;
    }
    const std::optional<QByteArray> bytes = JournalFiles::read(path);
    if (!bytes)
        return;
    const EditJournal::Parsed journal = EditJournal::parse(*bytes);
    const QString name = guillemets(m_session.name());
    // The text the edits start from: the file's as read (a final line break
    // that the save added taken off), or none when the journal is not of it.
    std::optional<QString> base;
    const bool fits =
        journal.status != EditJournal::Parsed::Status::NoHeader && journal.header.fitsFile(journalHeader(0));
    if (fits && !withinMemory([&] {
            base = journal.header.baseText(documentText());
            return true;
        })) {
        // The journal stays as it is for another try.
        m_journalBlocked = true;
        return;
    }
    if (!base) {
        // Edits of another text than the file's now: applied, they would
        // make a wrong one. The user may still want to look at them.
        const std::optional<QString> aside = JournalFiles::moveAside(path);
        if (!aside)
            m_journalBlocked = true;
        const QString where = aside ? QStringLiteral("Журнал сохранён как %1.").arg(guillemets(*aside))
                                    : QStringLiteral("Журнал остаётся в %1.").arg(guillemets(path));
        askQuestion(this, QMessageBox::Warning, QStringLiteral("JournalAsideNotice"), AppTitle::get(),
                    QStringLiteral("Несохранённые изменения документа %1 не восстановлены: файл изменён "
                                   "после того, как они были сделаны, или журнал изменений повреждён. ")
                            .arg(name)
                        + where,
                    {{QStringLiteral("OK"), QStringLiteral("Ok")}}, 0, 0);
        return;
    }
    if (journal.edits.empty()) {
        JournalFiles::remove(path);
        return;
    }
    // Recovering loses nothing, so it is also what Escape does.
    const int answer = askQuestion(
        this, QMessageBox::Question, QStringLiteral("RecoverQuestion"), QStringLiteral("Подтверждение"),
        QStringLiteral("Восстановить несохранённые изменения документа %1?").arg(name),
        {{QStringLiteral("&Да"), QStringLiteral("Yes")}, {QStringLiteral("&Нет"), QStringLiteral("No")}}, 0, 0);
    if (answer != 0) {
        JournalFiles::remove(path);
        return;
    }
    const bool fromEmpty = journal.header.base == EditJournal::Header::Base::Empty;
    qsizetype applied = 0;
    const bool recovered = withinMemory([&] {
        QString text = std::move(*base);
        applied = EditJournal::apply(&text, journal.edits);
        const QScopedValueRollback<bool> replacing(m_replacingText, true);
        m_document->setPlainText(text);
        // The journal goes on from the last edit applied: an edit that did
        // not fit, and whatever came after it, is cut off.
        m_journalFromEmpty = fromEmpty;
        m_journal->resume(path, journal.bytesThrough(applied));
        return true;
    });
    if (!recovered) {
        // The journal stays as it is for another try.
        m_journalBlocked = true;
        return;
    }
    // Shown, not saved: the usual Save and leaving rules apply.
    m_session.file().textChanged();
    m_unsavedEdits = true;
    m_leaveAnswered = false;
    // The caret where the user left it: after the last edit recovered.
    if (applied > 0) {
        const EditJournal::Edit &last = journal.edits[size_t(applied - 1)];
        m_document->setPosition(qMin(last.position + last.inserted.size(), m_document->length()));
        Editor->ensureCaretVisible();
    }
}
