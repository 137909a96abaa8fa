#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>

class QAction;
class QColorDialog;
class QFileDialog;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QSessionManager;
class QToolBar;

// The editor's main window: the document in `Editor`, the menu bar
// `MainMenu1`, the snippet toolbar `ToolBar1`, and one handler per command.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Opens the start document, with its full or relative path, given by
    // the program's first argument; no argument (null) means
    // programDir + "NoName.html". programDir ends with "/".
    explicit TForm1(const QString &programDir, const QString &startDocument = QString(),
                    QWidget *parent = nullptr);
    ~TForm1() override;

    // Starts an application for the document: (absolute file, working directory).
    using Opener = std::function<void(const QString &file, const QString &workingDirectory)>;
    void setOpener(Opener opener);

    QString currentFileName() const { return CurrentFileName; }
    QString programDir() const { return ProgramDir; }
    QPlainTextEdit *editor() const { return Editor; }

    // The document as the editor holds it: line breaks as LF, every other
    // character (no-break spaces included) as typed.
    QString documentText() const;

    // First activation: opens the start document and colours it. Runs once.
    void FormActivate();

    // Document operations. Each reports its own failure in the error box
    // and returns false.
    bool OpenDocument(const QString &name, bool load);
    bool SaveDocument(const QString &name, bool backup);
    bool AskSaveCurrent();

    // Menu commands.
    void N2Click();  // New
    void N3Click();  // Open
    void N4Click();  // Save
    void N5Click();  // Save as
    void N7Click();  // Exit
    void N8Click();  // Check (F9)
    void N16Click(); // Copy
    void N17Click(); // Paste
    void N18Click(); // Cut
    void N20Click(); // Copy selection to file
    void N21Click(); // Undo
    void N28Click(); // Insert colour number
    void N29Click(); // Insert path to file

    // Highlighting pass; sender is null when called directly.
    void EditorChange(QObject *sender);

    // Snippet typing.
    void TypeText(const QString &text);
    void TypeSnippet(const QString &snippet);
    void InsertCaption(QAction *sender);

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    void createEditor();
    void createActions();
    void createDialogs();
    void applyCaptionRule();
    bool fail(const QString &message);
    void saveAsRoutine(bool selectionOnly);
    void returnToBackupCopy();
    void commitData(QSessionManager &manager);

    // Hooks of the reserved-word highlighting (unit1_words.cpp).
    void loadReserveWords();
    void setUpHighlighting();
    void tearDownHighlighting();

    // Hooks of the snippet toolbar and the colour and path insertion
    // (unit1_snippets.cpp): ToolBar1, MenuInsert, ColorDialog1, ODInsAddrFile.
    void setUpSnippets();
    void tearDownSnippets();

    QString ProgramDir;
    QString CurrentFileName;
    QString m_startDocument;
    bool m_activated = false;
    bool m_leaveAnswered = false; // the session's end already had its answer
    Opener m_opener;

    QPlainTextEdit *Editor = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *MenuInsert = nullptr;
    QFileDialog *ODFile = nullptr;
    QFileDialog *SDFile = nullptr;
    QColorDialog *ColorDialog1 = nullptr;
    QFileDialog *ODInsAddrFile = nullptr;

    // Each file dialog shows its last chosen name and filter item again.
    QString m_odLastName;
    QString m_odLastFilter;
    QString m_sdLastName;
    QString m_sdLastFilter;

    // --- reserved-word highlighting state (unit1_words.cpp) ---
    struct Words;
    Words *m_words = nullptr;

    // --- snippet and insertion state (unit1_snippets.cpp) ---
    struct Snippets;
    Snippets *m_snippets = nullptr;
};
