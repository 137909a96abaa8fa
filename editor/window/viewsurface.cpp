/*
 * Lets the window drive a TextView through the EditorSurface interface. Most calls go straight to
 * the view or to its document, which hold the text, the selection and the undo steps; the surface
 * itself keeps only the word colouring. A load runs as clear(), then appendPiece() for each piece,
 * then finishLoad(). Typing is the exception to plain forwarding, as it goes through the view as
 * keystrokes and is taken back when memory runs out.
 */
#include "viewsurface.h"

#include "keystrokes.h"
#include "textview.h"
#include "wordcoloring.h"

namespace {

class ViewSurface final : public EditorSurface
{
public:
    // The view is not owned and must outlive the surface's use, since no call checks the pointer.
    explicit ViewSurface(TextView *view) : m_view(view) { }

    QWidget *widget() const override { return m_view; }

    TextFile::Pieces pieces() const override
    {
        // The returned function keeps a bare pointer to the buffer, so it may run only while the
        // view's document exists, and it reads the text as it is at that time.
        const TextBuffer *buffer = &m_view->document()->buffer();
        return [buffer](const TextFile::PieceVisitor &visit) {
            // The walk itself is not cut short: once visit returns false, the remaining pieces are
            // passed over without calling it again.
            bool going = true;
            buffer->forEachPiece(0, buffer->size(), [&](QStringView piece) {
                if (going)
                    going = visit(piece);
            });
        };
    }

    qint64 length() const override { return m_view->document()->buffer().size(); }

    QString textBetween(qint64 from, qint64 to) const override
    {
        // The buffer takes a length, not an end: 10 to 14 asks for 4 characters from 10.
        return m_view->document()->buffer().text(from, to - from);
    }

    int lineCount() const override { return int(m_view->document()->buffer().lineCount()); }

    int lineOf(qint64 position) const override { return int(m_view->document()->buffer().cursor(position).line); }

    qint64 lineStart(int line) const override { return m_view->document()->buffer().position({line, 0}); }

    void clear() override { m_view->document()->clear(); }

    // The view's first piece after clear() starts its load.
    void beginLoad() override { }

    void appendPiece(QStringView piece) override { m_view->document()->appendPiece(piece); }

    void finishLoad() override { m_view->document()->finishLoad(); }

    qint64 position() const override { return m_view->document()->position(); }

    qint64 anchor() const override { return m_view->document()->anchor(); }

    void setSelection(qint64 anchor, qint64 position) override { m_view->document()->setSelection(anchor, position); }

    QString selectedText() const override { return m_view->document()->selectedText(); }

    void ensureCaretVisible() override { m_view->ensureCaretVisible(); }

    void insertText(const QString &text) override { m_view->document()->insertText(text); }

    void beginEditGroup() override { m_view->document()->beginEditGroup(); }

    void endEditGroup() override { m_view->document()->endEditGroup(); }

    void typeText(const QString &text) override
    {
        // A keystroke that runs out of memory ends the typing, and what was
        // typed of the text goes again: it is typed whole or not at all.
        const qint64 failures = m_view->outOfMemoryCount();
        const qsizetype steps = m_view->document()->undoCount();
        // The group joins the keystrokes into one undo step, so that a single undo() below can
        // take back all of them.
        m_view->document()->beginEditGroup();
        for (qsizetype i = 0; i < text.size() && m_view->outOfMemoryCount() == failures;) {
            // One keystroke may cover several characters of the text, so the index moves on by its
            // length.
            const qsizetype length = keystrokeLength(text, i);
            sendKeystroke(m_view, text.mid(i, length));
            i += length;
        }
        m_view->document()->endEditGroup();
        // Undoes only when the group left a step of its own. With 5 steps before and 6 after, the
        // typing is undone; with 5 still, undo() would take back an earlier edit.
        if (m_view->outOfMemoryCount() != failures && m_view->document()->undoCount() > steps)
            m_view->document()->undo();
    }

    void undo() override { m_view->document()->undo(); }

    bool isUndoAvailable() const override { return m_view->document()->isUndoAvailable(); }

    void cut() override { m_view->cut(); }

    void copy() override { m_view->copy(); }

    void paste() override { m_view->paste(); }

    void selectAll() override { m_view->document()->selectAll(); }

    void onTextChanged(QObject *context, std::function<void()> slot) override
    {
        // With context as the receiver, the connection ends when that object is destroyed.
        QObject::connect(m_view->document(), &TextDocument::textChanged, context, std::move(slot));
    }

    void onContentsChange(QObject *context, ContentsChange slot) override
    {
        QObject::connect(m_view->document(), &TextDocument::contentsChange, context, std::move(slot));
    }

    void colorWords(const ReserveWordTable &table) override
    {
        m_coloring = std::make_shared<WordColoring>(table);
        // The view's callback shares ownership of the colouring, so it stays valid after
        // m_coloring is replaced, and refreshWordColors() changes the very object the view paints
        // with.
        m_view->setLineColoring(
            [coloring = m_coloring](QStringView text, std::vector<TextView::ColorRun> *runs) {
                coloring->color(text, runs);
            },
            m_coloring->context());
    }

    void refreshWordColors() override
    {
        // There is no colouring before the first colorWords(), and an unchanged palette costs no
        // recolouring.
        if (m_coloring && m_coloring->refreshColors())
            m_view->recolor();
    }

    void markMatch(qint64 from, qint64 to) override { m_view->setMarkedRange(from, to); }

    std::pair<qint64, qint64> markedMatch() const override { return m_view->markedRange(); }

private:
    TextView *m_view;
    std::shared_ptr<WordColoring> m_coloring;
};

} // namespace

std::unique_ptr<EditorSurface> makeViewSurface(TextView *view)
{
    return std::make_unique<ViewSurface>(view);
}
