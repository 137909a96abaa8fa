#pragma once

#include <QPlainTextEdit>

// The document's edit control. A document holds one kind of line break:
// Shift+Enter types it as Enter does, and a line or paragraph separator
// (U+2028, U+2029) that arrives by paste or from an input method becomes it.
// Qt's own soft line break (U+2028) would otherwise sit inside a line, where
// no code page holds it.
class EditorControl : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
};
