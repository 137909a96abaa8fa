/*
 * Runs the main window of an editor holding one document, from building its menus, dialogs and
 * text view to opening, saving and leaving the document. New and Open ask AskSaveCurrent first and
 * then call OpenDocument, which swaps the text and resets the journal and the flags about unsaved
 * edits. Writing goes through withinMemory and report, so that a failure is shown and comes back
 * as false. The constructor has to create the editor first, because later steps use its document.
 * The start document is loaded only when the window is first activated.
 */
#include "mainwindow.h"

#include "apptitle.h"
#include "documentformat.h"
#include "errorbox.h"
#include "filetypes.h"
#include "journalfile.h"
#include "outersize.h"
#include "questionbox.h"
#include "safefile.h"
#include "textdocument.h"
#include "textview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScopedValueRollback>
#include <QSessionManager>

namespace {

const QString kTitle = QStringLiteral("Tagwright");

QString skeletonText()
{
    return QStringLiteral("<html>\n<head>\n<title>\nName page\n</title>\n</head>\n\n<body>\n\n</body>\n</html>");
}

// "Courier New", 10 points, or the font the system's font configuration puts
// in its place (Liberation Mono on most Linux desktops) when that is a
// fixed-pitch font; else the system's fixed-pitch font.
QFont editorFont()
{
    QFont asked(QStringLiteral("Courier New"), 10);
    asked.setStyleHint(QFont::TypeWriter);
    // QFont holds only what was asked for; QFontInfo tells which font the system really matched,
    // and so whether that one is fixed-pitch.
    const QFontInfo given(asked);
    if (given.fixedPitch()) {
        QFont font(given.family(), 10);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        return font;
    }
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(10);
    return fixed;
}

} // namespace

TForm1::TForm1(const QString &programDir, const QString &startDocument, QWidget *parent)
    : QMainWindow(parent), m_startDocument(startDocument), m_opener(openWithXdgOpen)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kTitle);
    resize(696, 497);
    keepOuterSize(this, QSize(696, 497));
    move(192, 114);
    setBackgroundRole(QPalette::Button);

    createEditor();
    createActions();
    createDialogs();
    createToolBar();
    createInsertionDialogs();
    createFindBar();
    setUpHighlighting();
    createDiskWatch();
    createJournal();

    connect(qApp, &QGuiApplication::commitDataRequest, this, &TForm1::commitData);
    // A change of the text makes an earlier leaving answer stale, so the question is due again.
    // Changes made while OpenDocument swaps the text are left out of the unsaved edits by
    // m_replacingText.
    onTextChanged([this] {
        m_leaveAnswered = false;
        if (!m_replacingText) {
            m_session.file().textChanged();
            m_unsavedEdits = true;
        }
    });

    ProgramDir = programDir;
    FormCreate();
}

TForm1::~TForm1()
{
    // Edits not yet on disk go to the journal: a window that goes without
    // its leaving question leaves them for the next run.
    m_journal.reset();
}

// Returns an empty string once the program has started, else the reason it did not. A start is all
// that is known: the process is detached, so a later failure to show the file does not come back
// here.
QString TForm1::openWithXdgOpen(const QString &file, const QString &workingDirectory)
{
    // One argument, no shell: the name is never read as a command.
    QProcess process;
    process.setProgram(QStringLiteral("xdg-open"));
    process.setArguments({file});
    process.setWorkingDirectory(workingDirectory);
    return process.startDetached() ? QString() : process.errorString();
}

// An empty opener is allowed: N8Click then saves the document and stops there.
void TForm1::setOpener(Opener opener)
{
    m_opener = std::move(opener);
}

void TForm1::FormCreate()
{
    loadReserveWords();
}

void TForm1::createEditor()
{
    Editor = new TextView(this);
    m_document = Editor->document();
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setFont(editorFont());
    // The selection shows only while the editor has the focus.
    QPalette pal = Editor->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Inactive, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Inactive, QPalette::Text));
    Editor->setPalette(pal);
    // Set before the constructor connects its onTextChanged handler, so this text does not count
    // as an unsaved edit. OpenDocument clears it when the start document is opened.
    m_document->setPlainText(skeletonText());
    connect(Editor, &TextView::outOfMemory, this, [this] { fail(QStringLiteral("Out of memory")); });
    setCentralWidget(Editor);
    Editor->setFocus();
}

void TForm1::createActions()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    // The handler is generic because both member functions and lambdas are passed. An empty key
    // sequence leaves the action without a shortcut.
    const auto add = [this](QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                            auto handler) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    QMenu *file = MainMenu1->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("N1"));
    add(file, "N2", QStringLiteral("Новый"), QKeySequence(Qt::CTRL | Qt::Key_N), &TForm1::N2Click);
    add(file, "N3", QStringLiteral("Открыть..."), {}, &TForm1::N3Click);
    add(file, "N4", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::N4Click);
    add(file, "N5", QStringLiteral("Сохранить как..."), {}, &TForm1::N5Click);
    file->addSeparator();
    add(file, "N7", QStringLiteral("Выход"), QKeySequence(Qt::CTRL | Qt::Key_Q), &TForm1::N7Click);

    QMenu *edit = MainMenu1->addMenu(QStringLiteral("Правка"));
    edit->setObjectName(QStringLiteral("N15"));
    add(edit, "N21", QStringLiteral("Отмена"), QKeySequence(Qt::CTRL | Qt::Key_Z), &TForm1::N21Click);
    edit->addSeparator();
    add(edit, "N16", QStringLiteral("Копировать"), QKeySequence(Qt::CTRL | Qt::Key_C), &TForm1::N16Click);
    add(edit, "N17", QStringLiteral("Вставить"), QKeySequence(Qt::CTRL | Qt::Key_V), &TForm1::N17Click);
    add(edit, "N18", QStringLiteral("Вырезать"), QKeySequence(Qt::CTRL | Qt::Key_X), &TForm1::N18Click);
    edit->addSeparator();
    add(edit, "N20", QStringLiteral("Копировать выделенное в файл..."), {}, &TForm1::N20Click);
    edit->addSeparator();
    add(edit, "NFind", QStringLiteral("Найти..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { showFindBar(false); });
    add(edit, "NFindNext", QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3), &TForm1::findNext);
    add(edit, "NFindPrevious", QStringLiteral("Найти ранее"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
        &TForm1::findPrevious);
    add(edit, "NReplace", QStringLiteral("Заменить..."), QKeySequence(Qt::CTRL | Qt::Key_H),
        [this] { showFindBar(true); });
    add(edit, "NGoToLine", QStringLiteral("Перейти к строке..."), QKeySequence(Qt::CTRL | Qt::Key_G),
        &TForm1::goToLine);

    QMenu *tools = MainMenu1->addMenu(QStringLiteral("Сервис"));
    tools->setObjectName(QStringLiteral("N27"));
    add(tools, "N28", QStringLiteral("Вставить номер цвета..."), {}, &TForm1::N28Click);
    add(tools, "N29", QStringLiteral("Вставить адрес к файлу..."), {}, &TForm1::N29Click);
#ifdef KIT_PAGE_PREVIEW
    createPreviewAction(tools);
#endif
    createMarkupCheckAction(tools);
    createSpellingAction(tools);

    // "Проверить" is a command on the menu bar itself.
    QAction *check = MainMenu1->addAction(QStringLiteral("Проверить"));
    check->setObjectName(QStringLiteral("N8"));
    check->setShortcut(QKeySequence(Qt::Key_F9));
    connect(check, &QAction::triggered, this, &TForm1::N8Click);
    addAction(check); // the shortcut works wherever the focus is in the window
}

void TForm1::createDialogs()
{
    ODFile = new QFileDialog(this);
    ODFile->setObjectName(QStringLiteral("ODFile"));
    ODFile->setOption(QFileDialog::DontUseNativeDialog);
    ODFile->setAcceptMode(QFileDialog::AcceptOpen);
    ODFile->setFileMode(QFileDialog::ExistingFile);
    setFileTypes(ODFile, DocumentFormat::nameFilters(QString::fromUtf16(DocumentFormat::kOpenFilter)));

    SDFile = new QFileDialog(this);
    SDFile->setObjectName(QStringLiteral("SDFile"));
    SDFile->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog would ask about the name as typed, while saveAsRoutine may still add an extension
    // to it and so end up at a different file.
    SDFile->setOption(QFileDialog::DontConfirmOverwrite);
    SDFile->setAcceptMode(QFileDialog::AcceptSave);
    SDFile->setFileMode(QFileDialog::AnyFile);
    SDFile->setNameFilters(DocumentFormat::nameFilters(QString::fromUtf16(DocumentFormat::kSaveFilter)));
}

QString TForm1::documentText() const
{
    // The editor's lines hold no break: its pieces are the text.
    QString text;
    // With the whole length reserved, the pieces are appended without the string growing and being
    // copied again on the way.
    text.reserve(qsizetype(m_document->length()));
    documentPieces()([&text](QStringView piece) {
        text += piece;
        return true;
    });
    return text;
}

// Gives a function that walks the buffer when it is called, not a copy of the text. It holds a
// bare pointer to the buffer, so it must not outlive m_document, and it sees the text as it is at
// the time of the visit.
TextFile::Pieces TForm1::documentPieces() const
{
    const TextBuffer *buffer = &m_document->buffer();
    return [buffer](const TextFile::PieceVisitor &visit) {
        // The walk over the buffer is not stopped early; the flag makes the rest of it idle. If
        // the visitor returns false at the first of three pieces, the other two are passed over
        // without calling it.
        bool going = true;
        buffer->forEachPiece(0, buffer->size(), [&](QStringView piece) {
            if (going)
                going = visit(piece);
        });
    };
}

// Runs f at each change of the text. An exception must not leave a slot through Qt's signal
// delivery, so a failed allocation is caught here. The message is queued, which lets the edit that
// raised the signal return before a box opens.
void TForm1::onTextChanged(std::function<void()> f)
{
    connect(m_document, &TextDocument::textChanged, this, [this, f = std::move(f)] {
        try {
            f();
        } catch (const std::bad_alloc &) {
            QMetaObject::invokeMethod(
                this, [this] { fail(QStringLiteral("Out of memory")); }, Qt::QueuedConnection);
        }
    });
}

// The constant false lets a caller show a message and report failure in one return statement.
bool TForm1::fail(const QString &message)
{
    showErrorBox(this, message);
    return false;
}

// Turns an error into a success flag: with no error it is true and no box opens, otherwise fail
// shows the message and gives false.
bool TForm1::report(const SafeFile::Error &error)
{
    return !error.failed() || fail(error.message);
}

void TForm1::applyCaptionRule()
{
    const QString title = DocumentFormat::fileNamePart(m_session.name()) + QStringLiteral(" - ") + kTitle;
    setWindowTitle(title);
    AppTitle::set(title);
}

bool TForm1::event(QEvent *e)
{
    // The base class handles the event first. The first activation then goes to FormActivate, and
    // later ones to the checks.
    const bool result = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate) {
        // Coming back to the window is when the user meets what other
        // programs did to the file meanwhile, and a journal that failed.
        if (m_activated) {
            checkDiskChange();
            tellJournalTrouble();
        } else {
            FormActivate();
        }
    }
    return result;
}

void TForm1::FormActivate()
{
    if (m_activated)
        return;
    // Set before the load, not after it: OpenDocument may show a box, and closing that box
    // activates the window again, which must not load the document a second time.
    m_activated = true;
    // Only a null name stands for no start document; an empty one that is not null is used as it
    // is. ProgramDir is joined without a separator and so has to end with one: "/opt/kit/" gives
    // "/opt/kit/NoName.html".
    const QString start = m_startDocument.isNull() ? ProgramDir + QStringLiteral("NoName.html") : m_startDocument;
    if (OpenDocument(start, true))
        EditorChange(nullptr);
}

// Replaces the text with the named document, asking nothing about the old one; callers that may
// lose edits ask first. With load false the name is bound to an empty editor and the file is not
// read. False means the load failed and the editor was left empty.
bool TForm1::OpenDocument(const QString &name, bool load)
{
    // Putting a document's text in the editor is no change of the user's: a
    // file that could not be read stays protected from being written.
    const QScopedValueRollback<bool> replacing(m_replacingText, true);
    // The journal was of the document that goes.
    discardJournal();
    m_journalBlocked = false;
    m_journalBehind = false;
    m_document->clear();
    m_unsavedEdits = false;
    m_journalFromEmpty = true;
    if (!load) {
        m_session.file().bind(name);
        applyCaptionRule();
        watchDocument();
        return true;
    }
    const bool opened = withinMemory([&] {
        // The text goes into the editor a piece at a time, outside the undo
        // history, so a large document never exists twice.
        SafeFile::Error error;
        try {
            error = m_session.file().load(name, [this](QStringView piece) { m_document->appendPiece(piece); });
        } catch (const std::bad_alloc &) {
            // The part read goes first: the empty editor then needs next to
            // no memory to finish.
            m_document->clear();
            // Thrown on so that withinMemory learns of the failure and opened becomes false.
            throw;
        }
        // Finishes the load after a read error too, before the box opens. The part that was read
        // is cleared further down.
        m_document->finishLoad();
        return report(error);
    });
    watchDocument();
    if (!opened) {
        m_document->clear();
        // Edits of an empty editor bound to a missing file are recovered
        // onto an empty editor again.
        if (!QFileInfo::exists(name))
            offerRecovery();
        return false;
    }
    // Lowered before offerRecovery, because the editor now holds the text of the file. The failing
    // path above leaves it raised, as the editor is empty there.
    m_journalFromEmpty = false;
    applyCaptionRule();
    offerRecovery();
    return true;
}

// Writes the document under the given name. False means that the overwrite was declined or the
// write failed; documentWritten is then not called, so the document is not taken for saved.
bool TForm1::SaveDocument(const QString &name, bool backup)
{
    if (!confirmOverwrite(name))
        return false;
    if (!withinMemory([&] { return report(m_session.file().save(name, documentPieces(), backup)); }))
        return false;
    documentWritten();
    return true;
}

// Asks whether to save before the document is left; true means that the caller may go on and
// replace or close it. Cancel, a declined overwrite, a failed save and lack of memory all keep the
// document in the editor.
bool TForm1::AskSaveCurrent()
{
    const int answer =
        askQuestion(this, QMessageBox::Question, QStringLiteral("SaveQuestion"), QStringLiteral("Подтверждение"),
                    QStringLiteral("Сохранить текущий файл \"") + m_session.name() + QStringLiteral("\"?"),
                    {{QStringLiteral("&Да"), QStringLiteral("Yes")},
                     {QStringLiteral("&Нет"), QStringLiteral("No")},
                     {QStringLiteral("&Отмена"), QStringLiteral("Cancel")}},
                    0, 2);

    using Answer = DocumentSession::Answer;
    // Anything but 0 or 1 counts as Cancel, so an unexpected result cannot lose the text.
    const Answer leaving = answer == 0 ? Answer::Yes : answer == 1 ? Answer::No : Answer::Cancel;
    if (leaving == Answer::Yes && !confirmOverwrite(m_session.name()))
        return false;
    // Two results are needed: withinMemory tells whether an error came up, and leaves tells
    // whether the session agreed to go. Either one can keep the document.
    bool leaves = false;
    if (!withinMemory([&] {
            SafeFile::Error error;
            leaves = m_session.leave(leaving, documentPieces(), &error);
            return report(error);
        })
        || !leaves)
        return false;
    // After a No the edits are given up, so their journal goes as well and they are not offered
    // for recovery later.
    if (leaving == Answer::Yes)
        documentWritten();
    else
        discardJournal();
    return true;
}

QString TForm1::documentDirectory() const
{
    const QString name = m_session.name();
    return name.isEmpty() ? ProgramDir : QFileInfo(name).absolutePath();
}

void TForm1::N2Click()
{
    if (!AskSaveCurrent())
        return;
    // Passing false starts the new document empty even if a NoName.html already exists in that
    // folder.
    OpenDocument(ProgramDir + QStringLiteral("NoName.html"), false);
}

void TForm1::N3Click()
{
    if (!AskSaveCurrent())
        return;
    if (!m_odChoice.exec(ODFile, documentDirectory()))
        return;
    OpenDocument(m_odChoice.name, true);
}

void TForm1::N4Click()
{
    SaveDocument(m_session.name(), true);
}

void TForm1::N5Click()
{
    saveAsRoutine(false);
}

void TForm1::N20Click()
{
    saveAsRoutine(true);
}

void TForm1::saveAsRoutine(bool selectionOnly)
{
    if (!m_sdChoice.exec(SDFile, documentDirectory()))
        return;
    // The filter number counts from 1: the first filter has index 0 and gives 1. A filter that is
    // not in the list has index -1 and gives 0.
    const int item = int(SDFile->nameFilters().indexOf(m_sdChoice.filter)) + 1;
    const QString name =
        DocumentFormat::completeExtension(QString::fromUtf16(DocumentFormat::kSaveFilter), item, m_sdChoice.name);
    m_sdChoice.name = name;

    // Saving a selection leaves the document as unsaved as it was: documentWritten is not called
    // on this path.
    if (selectionOnly) {
        const QString selected = m_document->selectedText();
        withinMemory([&] { return report(m_session.file().saveSelection(name, selected, documentPieces())); });
        return;
    }

    // The current document is left as the No answer would, without asking.
    if (!confirmOverwrite(name))
        return;
    if (withinMemory([&] { return report(m_session.saveAs(name, documentPieces())); }))
        documentWritten();
}

void TForm1::N7Click()
{
    // The question about saving is not asked here; close() sends a close event, and closeEvent
    // asks it.
    close();
}

void TForm1::N8Click()
{
    // The opener is given a file name, not the text, so the current text has to be on disk first.
    // If the save fails, nothing is opened.
    if (!SaveDocument(m_session.name(), false))
        return;
    // The opener always gets an absolute name, which it cannot take for one
    // of its options.
    QString file;
    if (!report(SafeFile::absolutePath(m_session.name(), &file)))
        return;
    if (!m_opener)
        return;
    // Saved, but nothing shows it: say why (no xdg-open, a folder whose path
    // is too long to enter).
    if (const QString why = m_opener(file, DocumentFormat::workingDirectory(file)); !why.isEmpty())
        fail(QStringLiteral("Cannot open file \"%1\". %2").arg(file, why));
}

void TForm1::N16Click()
{
    Editor->copy();
}

void TForm1::N17Click()
{
    withinMemory([this] {
        Editor->paste();
        // The step has to return a success flag; a paste that runs out of memory leaves by
        // exception instead.
        return true;
    });
}

void TForm1::N18Click()
{
    Editor->cut();
}

void TForm1::N21Click()
{
    m_document->undo();
}

// The question is skipped when commitData has already had it answered at the end of the session
// and the text has not changed since.
bool TForm1::FormCloseQuery()
{
    if (m_leaveAnswered)
        return true;
    return AskSaveCurrent();
}

void TForm1::closeEvent(QCloseEvent *e)
{
    if (FormCloseQuery())
        e->accept();
    else
        e->ignore();
}

void TForm1::commitData(QSessionManager &manager)
{
    // A box may be shown only if the session manager allows interaction. Without that, the
    // question stays unanswered and m_leaveAnswered is not set.
    if (!manager.allowsInteraction())
        return;
    if (AskSaveCurrent())
        m_leaveAnswered = true;
    else
        manager.cancel();
    // Hands the interaction back after either answer, as the session manager may be holding other
    // programs' questions until then.
    manager.release();
}
