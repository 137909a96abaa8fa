#pragma once

#include "documentsession.h"
#include "filedialogmemory.h"
#include "reservewords.h"

#include <QColor>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <new>

class QAction;
class QColorDialog;
class QFileDialog;
class QFileSystemWatcher;
class QMenu;
class QMenuBar;
class TextView;
class QSessionManager;
class QTimer;
class QToolBar;
class TextDocument;
class WordColoring;
class FindBar;
class FindController;
class LivePreview;
class MarkupChecker;
class MarkupPanel;
class SpellCheck;
class Speller;
class JournalWriter;
namespace EditJournal {
struct Header;
}

// The editor's main window: the document in `Editor`, the menu bar
// `MainMenu1`, the snippet toolbar `ToolBar1`, and one handler per command.
// The handlers ask (dialogs, the save question), call the document's file
// operations (DocumentFile) or the editor, report a failure and keep the
// caption. Their code lives by role: mainwindow.cpp (window, menus,
// documents, editing commands), mainwindow_toolbar.cpp (the snippet
// toolbar), mainwindow_typing.cpp (typing text as keystrokes),
// mainwindow_insertion.cpp (colour and path insertion),
// mainwindow_highlighting.cpp (the reserved words and the highlighting pass),
// mainwindow_find.cpp (the find bar and Go to line), mainwindow_disk.cpp
// (what other programs do to the document's file) and mainwindow_journal.cpp
// (the recovery journal of unsaved edits).
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Opens the start document, with its full or relative path, given by
    // the program's first argument; no argument (null) means
    // programDir + "NoName.html". programDir ends with "/".
    explicit TForm1(const QString &programDir, const QString &startDocument = QString(), QWidget *parent = nullptr);
    ~TForm1() override;

    // Starts an application for the document: (absolute file, working
    // directory); gives back why it could not, or an empty text.
    using Opener = std::function<QString(const QString &file, const QString &workingDirectory)>;
    void setOpener(Opener opener);
    // The program's own opener: xdg-open with the file as its one argument,
    // no shell, in the working directory.
    static QString openWithXdgOpen(const QString &file, const QString &workingDirectory);

    QString currentFileName() const { return m_session.name(); }
    QString programDir() const { return ProgramDir; }
    // The edit control, and the document it shows.
    TextView *editor() const { return Editor; }
    TextDocument *document() const { return m_document; }

    // The document as the editor holds it: line breaks as LF, every other
    // character (no-break spaces included) as typed.
    QString documentText() const;
    // The same text a line at a time, straight from the editor's document:
    // saving a long document copies none of it.
    TextFile::Pieces documentPieces() const;

    // First activation: opens the start document and colours it. Runs once.
    void FormActivate();
    // Whether that has run (the start document is open, or its error told).
    bool hasActivated() const { return m_activated; }

    // Document operations. Each reports its own failure in the error box
    // and returns false.
    bool OpenDocument(const QString &name, bool load);
    bool SaveDocument(const QString &name, bool backup);
    bool AskSaveCurrent();

    // Menu commands.
    void N2Click(); // New
    void N3Click(); // Open
    void N4Click(); // Save
    void N5Click(); // Save as
    void N7Click(); // Exit
    void N8Click(); // Check (F9)
    void N16Click(); // Copy
    void N17Click(); // Paste
    void N18Click(); // Cut
    void N20Click(); // Copy selection to file
    void N21Click(); // Undo
    void N28Click(); // Insert colour number
    void N29Click(); // Insert path to file

    // Find bar and Go to line (mainwindow_find.cpp).
    void showFindBar(bool withReplace);
    void findNext();
    void findPrevious();
    void replaceOne();
    void replaceAll();
    void goToLine();

    // Tells the user what another program did to the document's file since
    // it was read or written here, once for each change: asks whether to
    // read it again (with unsaved edits: whether to lose them), or reports
    // it deleted (mainwindow_disk.cpp). Runs when the window is activated
    // and when the file's watcher notices something while the window is
    // active and no other box is open.
    void checkDiskChange();

    // The recovery journal's file for the current document (it may not
    // exist), and a wait until every edit made so far is in it on disk
    // (mainwindow_journal.cpp).
    QString journalPath() const;
    void flushJournal();
    // On from the start; off, no edit is kept in a journal and the current
    // one goes (for measuring what the journal costs).
    void setJournalOn(bool on);

    // Highlighting pass; sender is null when called directly.
    void EditorChange(QObject *sender);

    // Snippet typing.
    void TypeText(const QString &text);
    void TypeSnippet(const QString &snippet);
    void InsertCaption(QAction *sender);

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    void createEditor();
    void createActions();
    void createDialogs();
    void applyCaptionRule();
    bool fail(const QString &message);
    // Runs f after each change of the text, inside the edit that made it:
    // memory that runs out in f is reported once the edit is over, and the
    // edit stands.
    void onTextChanged(std::function<void()> f);
    bool report(const SafeFile::Error &error);
    // Runs one step of a command; when memory runs out on the way, says so
    // and returns false, the editor's text as the step left it.
    template<class Step> bool withinMemory(Step step)
    {
        try {
            return step();
        } catch (const std::bad_alloc &) {
            return fail(QStringLiteral("Out of memory"));
        }
    }
    void saveAsRoutine(bool selectionOnly);
    // Where the file dialogs start before a choice: the document's folder,
    // or the program directory while there is no document.
    QString documentDirectory() const;
    void commitData(QSessionManager &manager);

    // The document's file and folder under watch (mainwindow_disk.cpp).
    void createDiskWatch();
    void watchDocument();
    // Before a save to `name`: when that is the document's file and another
    // program changed it since, asks whether to write over it.
    bool confirmOverwrite(const QString &name);
    // The text is in the document's file: no unsaved edits, the caption.
    void documentWritten();
    void reloadDocument();

    // The recovery journal (mainwindow_journal.cpp): every edit of the
    // user's goes into it while the text is not saved; it goes when the
    // text is written, the leaving question is answered or another
    // document takes the editor's place.
    void createJournal();
    void journalEdit(qint64 position, qint64 removed, qint64 added);
    // The journal's header for a text of `baseLength` characters.
    EditJournal::Header journalHeader(qint64 baseLength) const;
    void discardJournal();
    // The journal stopped reaching the disk (errno), or reaches it again
    // (0): the user is told once while it fails (tellJournalTrouble(), on
    // the window's activation too).
    void journalTrouble(int error);
    void tellJournalTrouble();
    // After a document is opened: a journal left for it by a run that did
    // not end is offered back when it starts from the file as it is now,
    // else set aside and the user told where.
    void offerRecovery();

    // The reserved-word highlighting (mainwindow_highlighting.cpp).
    void loadReserveWords();
    // Gives the editor the colouring of the words loaded.
    void colorWords();
    void setUpHighlighting();

    // The snippet toolbar (mainwindow_toolbar.cpp): MenuInsert and ToolBar1.
    void createToolBar();
    // The dialogs of the colour and path insertion (mainwindow_insertion.cpp).
    void createInsertionDialogs();

    // The find bar (mainwindow_find.cpp).
    void createFindBar();

    // The page beside the text (mainwindow_preview.cpp): on and off, and
    // the page brought up to the text a moment after typing pauses.
    void createPreviewAction(QMenu *tools);
    void showPreview(bool on);
    void updatePreview();

    // The markup check (mainwindow_markupcheck.cpp): its command, which
    // shows the panel and checks the text, and the list brought up to the
    // text a moment after typing pauses while the panel is open.
    void createMarkupCheckAction(QMenu *tools);
    void checkMarkup();
    // Checks the text as it is now, the panel listing what the check found.
    void checkMarkupNow();
    // Misspelt words underlined (mainwindow_spelling.cpp): on and off, the
    // dictionaries loaded the first time.
    void createSpellingAction(QMenu *tools);
    void checkSpelling(bool on);

    QString ProgramDir;
    // The current document: CurrentFileName and its backup copy.
    DocumentSession m_session;
    QString m_startDocument;
    bool m_activated = false;
    bool m_leaveAnswered = false; // the session's end already had its answer
    bool m_replacingText = false; // a document's text goes into the editor
    bool m_unsavedEdits = false; // the text changed since it was read or written
    bool m_checkingDisk = false;
    QFileSystemWatcher *m_diskWatcher = nullptr;
    QTimer *m_diskTimer = nullptr; // a burst of notices is looked at once
    std::unique_ptr<JournalWriter> m_journal;
    // The text the journal starts from is an empty editor (New, a file that
    // could not be read), not the text of the document's file.
    bool m_journalFromEmpty = false;
    // A journal that could neither be used nor set aside is in the way:
    // none is kept for this document.
    bool m_journalBlocked = false;
    // The journal could not record an edit (memory ran out): it keeps the
    // edits before it, a true account of the text then, and takes no more
    // until the edits are in the file or another document is opened.
    bool m_journalBehind = false;
    bool m_journalOn = true;
    int m_journalTrouble = 0; // why the journal does not reach the disk
    bool m_journalTroubleTold = false;
    Opener m_opener;

    // The window's way to its edit control, and the control.
    TextDocument *m_document = nullptr;
    // The configured words' colours, shared with the editor's line colouring.
    std::shared_ptr<WordColoring> m_wordColoring;
    TextView *Editor = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *MenuInsert = nullptr;
    QFileDialog *ODFile = nullptr;
    QFileDialog *SDFile = nullptr;
    QColorDialog *ColorDialog1 = nullptr;
    QFileDialog *ODInsAddrFile = nullptr;

    // Each file dialog shows its last chosen name and filter item again.
    FileDialogMemory m_odChoice;
    FileDialogMemory m_sdChoice;

    // The reserved words, coloured in the editor when there are any.
    ReserveWordTable m_reserveWords;

    // ColorDialog1 opens on the colour picked last, ODInsAddrFile on the
    // file chosen last.
    QColor m_lastColor = Qt::black;
    QString m_lastPath;

    // The find bar and its commands.
    QToolBar *m_findToolBar = nullptr;
    FindController *m_find = nullptr;
    // The page preview, made when first turned on.
    QAction *m_previewAction = nullptr;
    LivePreview *m_preview = nullptr;
    int m_previewGrowth = 0; // the width the window took for the pane
    bool m_previewOn = false;
    QTimer *m_previewTimer = nullptr;
    // The spelling check, while on, and the dictionaries once loaded.
    QAction *m_spellingAction = nullptr;
    SpellCheck *m_spellCheck = nullptr;
    std::shared_ptr<Speller> m_speller;
    bool m_spellerLoading = false;
    FileDialogMemory m_pathChoice;
    // The markup check, made when first run.
    MarkupChecker *m_markupChecker = nullptr;
    MarkupPanel *m_markupPanel = nullptr;
    QTimer *m_markupTimer = nullptr;
};
