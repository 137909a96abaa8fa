#include "plaintextsurface.h"

#include "editorcontrol.h"
#include "keystrokes.h"
#include "linelist.h"
#include "wordhighlighter.h"

#include <QPointer>
#include <QTextCursor>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QTextBlock>

namespace {

// Qt's plain-text layout walks every block of the document to find the
// widest line again whenever the block it holds for the widest gets narrower,
// which a wrapping line does each time a word moves on to its next line; in a
// long document those walks are most of the cost of typing. Loading a text
// leaves the widest width at that of the widest line laid out so far; a
// change of the editor's width sets it to the full text width, which no
// wrapped line exceeds, so typing into a line no longer starts walks (until
// Qt lays out the block it last held for the widest again). The width only
// sizes a horizontal scroll range, which a wrapping editor does not have. Qt
// offers no call for this other than the resize.
void pinWidestLine(QPlainTextEdit *editor)
{
    if (editor->lineWrapMode() != QPlainTextEdit::WidgetWidth)
        return;
    QWidget *viewport = editor->viewport();
    const QAbstractTextDocumentLayout *layout = editor->document()->documentLayout();
    if (layout->documentSize().width() >= viewport->width())
        return;
    QResizeEvent resize(viewport->size(), QSize(-1, -1));
    QCoreApplication::sendEvent(viewport, &resize);
}

class PlainTextSurface final : public EditorSurface
{
public:
    explicit PlainTextSurface(EditorControl *editor) : m_editor(editor) { }

    ~PlainTextSurface() override
    {
        // The highlighter watches the editor: it goes first.
        delete m_highlighter.data();
    }

    QWidget *widget() const override { return m_editor; }

    TextFile::Pieces pieces() const override
    {
        const QTextDocument *document = m_editor->document();
        return [document](const TextFile::PieceVisitor &visit) {
            // Blocks end at the paragraph separators of toRawText(); a line
            // separator inside a block stays for the encoder to break at.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                if (block != document->begin() && !visit(u"\n"))
                    return;
                if (!visit(block.text()))
                    return;
            }
        };
    }

    qint64 length() const override { return m_editor->document()->characterCount() - 1; }

    QString textBetween(qint64 from, qint64 to) const override
    {
        QTextCursor range(m_editor->document());
        range.setPosition(int(from));
        range.setPosition(int(qMin(to, length())), QTextCursor::KeepAnchor);
        return LineList::withLf(range.selectedText());
    }

    int lineCount() const override { return m_editor->document()->blockCount(); }

    int lineOf(qint64 position) const override { return m_editor->document()->findBlock(int(position)).blockNumber(); }

    qint64 lineStart(int line) const override { return m_editor->document()->findBlockByNumber(line).position(); }

    void clear() override { m_editor->clear(); }

    void beginLoad() override
    {
        // The text goes into the editor's document a piece at a time, as one
        // edit outside the undo history, so a large document never exists twice.
        QTextDocument *document = m_editor->document();
        document->setUndoRedoEnabled(false);
        m_group = QTextCursor(document);
        m_group.beginEditBlock();
    }

    void appendPiece(QStringView piece) override { m_group.insertText(piece.toString()); }

    void finishLoad() override
    {
        QTextDocument *document = m_editor->document();
        m_group.endEditBlock();
        m_group = QTextCursor();
        document->setUndoRedoEnabled(true);
        document->setModified(false);
        m_editor->moveCursor(QTextCursor::Start);
    }

    qint64 position() const override { return m_editor->textCursor().position(); }

    qint64 anchor() const override { return m_editor->textCursor().anchor(); }

    void setSelection(qint64 anchor, qint64 position) override
    {
        QTextCursor cursor = m_editor->textCursor();
        cursor.setPosition(int(qMin(anchor, length())));
        cursor.setPosition(int(qMin(position, length())), QTextCursor::KeepAnchor);
        m_editor->setTextCursor(cursor);
    }

    QString selectedText() const override { return LineList::withLf(m_editor->textCursor().selectedText()); }

    void ensureCaretVisible() override { m_editor->ensureCursorVisible(); }

    void insertText(const QString &text) override
    {
        QTextCursor cursor = m_editor->textCursor();
        cursor.insertText(text);
        m_editor->setTextCursor(cursor);
    }

    void beginEditGroup() override
    {
        m_group = QTextCursor(m_editor->document());
        m_group.beginEditBlock();
    }

    void endEditGroup() override
    {
        m_group.endEditBlock();
        m_group = QTextCursor();
    }

    void typeText(const QString &text) override
    {
        // Each keystroke is its own edit block, so the text changes, and the
        // highlighting runs, once per character; the blocks after the first
        // join it, so one Undo takes the whole text back.
        pinWidestLine(m_editor);
        QTextCursor group(m_editor->document());
        bool first = true;
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length = keystrokeLength(text, i);
            if (first)
                group.beginEditBlock();
            else
                group.joinPreviousEditBlock();
            first = false;
            sendKeystroke(m_editor, text.mid(i, length));
            group.endEditBlock();
            i += length;
        }
    }

    void undo() override { m_editor->undo(); }

    bool isUndoAvailable() const override { return m_editor->document()->isUndoAvailable(); }

    void cut() override { m_editor->cut(); }

    void copy() override { m_editor->copy(); }

    void paste() override { m_editor->paste(); }

    void selectAll() override { m_editor->selectAll(); }

    void onTextChanged(QObject *context, std::function<void()> slot) override
    {
        QObject::connect(m_editor, &QPlainTextEdit::textChanged, context, std::move(slot));
    }

    void onContentsChange(QObject *context, ContentsChange slot) override
    {
        QObject::connect(
            m_editor->document(), &QTextDocument::contentsChange, context,
            [slot = std::move(slot)](int position, int removed, int added) { slot(position, removed, added); });
    }

    void colorWords(const ReserveWordTable &table) override
    {
        delete m_highlighter.data();
        m_highlighter = new WordHighlighter(m_editor, table);
    }

    void refreshWordColors() override
    {
        if (m_highlighter)
            m_highlighter->refreshColors();
    }

    void markMatch(qint64 from, qint64 to) override
    {
        if (from < 0) {
            m_editor->setExtraSelections({});
            return;
        }
        QTextCursor range(m_editor->document());
        range.setPosition(int(from));
        range.setPosition(int(to), QTextCursor::KeepAnchor);
        const QPalette palette = m_editor->window()->palette();
        QTextEdit::ExtraSelection shown;
        shown.cursor = range;
        shown.format.setBackground(palette.color(QPalette::Active, QPalette::Highlight));
        shown.format.setForeground(palette.color(QPalette::Active, QPalette::HighlightedText));
        m_editor->setExtraSelections({shown});
    }

    std::pair<qint64, qint64> markedMatch() const override
    {
        const QList<QTextEdit::ExtraSelection> marked = m_editor->extraSelections();
        if (marked.isEmpty())
            return {-1, -1};
        return {marked.first().cursor.selectionStart(), marked.first().cursor.selectionEnd()};
    }

private:
    EditorControl *m_editor;
    QPointer<WordHighlighter> m_highlighter;
    QTextCursor m_group; // the open edit group, or the load
};

} // namespace

std::unique_ptr<EditorSurface> makePlainTextSurface(EditorControl *editor)
{
    return std::make_unique<PlainTextSurface>(editor);
}
