#pragma once

#include "textfile.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <utility>

class QObject;
class QWidget;
struct ReserveWordTable;

// What the window asks of its edit control.
// Positions count UTF-16 units with one per line break; text handed out has
// LF breaks. The widget is the window's `Editor`: focus, font, palette and
// key events go to it directly.
class EditorSurface
{
public:
    virtual ~EditorSurface() = default;

    virtual QWidget *widget() const = 0;

    // The text a line at a time, breaks as separate "\n" pieces: saving
    // copies none of it.
    virtual TextFile::Pieces pieces() const = 0;
    virtual qint64 length() const = 0;
    virtual QString textBetween(qint64 from, qint64 to) const = 0;
    virtual int lineCount() const = 0;
    virtual int lineOf(qint64 position) const = 0;
    virtual qint64 lineStart(int line) const = 0;

    // An empty text; then, for a load, beginLoad(), appendPiece() for each
    // piece and finishLoad(): outside the undo history, the caret at the
    // start.
    virtual void clear() = 0;
    virtual void beginLoad() = 0;
    virtual void appendPiece(QStringView piece) = 0;
    virtual void finishLoad() = 0;
    // The text as one load, in place of all there was.
    void setText(QStringView text)
    {
        clear();
        beginLoad();
        appendPiece(text);
        finishLoad();
    }

    // The caret and the selection.
    virtual qint64 position() const = 0;
    virtual qint64 anchor() const = 0;
    virtual void setSelection(qint64 anchor, qint64 position) = 0;
    virtual QString selectedText() const = 0;
    virtual void ensureCaretVisible() = 0;
    qint64 selectionStart() const { return qMin(position(), anchor()); }
    qint64 selectionEnd() const { return qMax(position(), anchor()); }
    bool hasSelection() const { return position() != anchor(); }
    void setPosition(qint64 position) { setSelection(position, position); }

    // Edits. insertText replaces the selection as typing does; the edits
    // between beginEditGroup() and endEditGroup() are one undo step.
    virtual void insertText(const QString &text) = 0;
    virtual void beginEditGroup() = 0;
    virtual void endEditGroup() = 0;
    // Types text one key event per character, as one undo step; the text
    // changes once per character.
    virtual void typeText(const QString &text) = 0;
    virtual void undo() = 0;
    virtual bool isUndoAvailable() const = 0;
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void selectAll() = 0;

    // Calls slot after every change of the text, while context lives.
    virtual void onTextChanged(QObject *context, std::function<void()> slot) = 0;
    // Calls slot for every change of the text with what it replaced (the
    // edits of a group, or of an undo step, as one change).
    using ContentsChange = std::function<void(qint64 position, qint64 removed, qint64 added)>;
    virtual void onContentsChange(QObject *context, ContentsChange slot) = 0;

    // Shows the configured words in their colours.
    virtual void colorWords(const ReserveWordTable &table) = 0;
    // Takes the scheme colours from the palette again.
    virtual void refreshWordColors() = 0;
    // Marks [from, to) as the match the find bar shows, or nothing with
    // from < 0.
    virtual void markMatch(qint64 from, qint64 to) = 0;
    // The range marked, or (-1, -1).
    virtual std::pair<qint64, qint64> markedMatch() const = 0;
};
